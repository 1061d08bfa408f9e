#pragma once
// The licence checkboxes as the pages label them, for the tests that tick them.

inline constexpr const char* kNvidiaConsent = "J'ai lu la licence de NVIDIA (NVIDIA RTX SDKs License) et je l'accepte";
inline constexpr const char* kMicrosoftConsent =
    "J'ai lu la licence de Microsoft, je l'accepte, et je construis ma copie sous ma responsabilité";
