// A runtime library of the reference kit: a real DLL for the installation
// to copy next to the game; nothing loads it.

extern "C" __declspec(dllexport) int RefkitRuntimeVersion() { return 1; }
