#include "fakes/shell_fake.h"

#include "platform/shell.h"

namespace fs = std::filesystem;

namespace shell_fake {

Shell& Get() {
  static Shell shell;
  return shell;
}

void Reset() { Get() = Shell{}; }

}  // namespace shell_fake

namespace {

fs::path NextAnswer(std::deque<fs::path>& answers) {
  if (answers.empty()) return {};
  fs::path answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

bool ShellOpen(const std::wstring& target) {
  shell_fake::Get().opened.push_back(target);
  return shell_fake::Get().open_succeeds;
}

fs::path PickIsoFile(HWND owner, const fs::path& start_folder) {
  shell_fake::Shell& shell = shell_fake::Get();
  shell.iso_dialog_owners.push_back(owner);
  shell.iso_dialog_starts.push_back(start_folder);
  return NextAnswer(shell.iso_answers);
}

fs::path PickFolder(HWND owner, const std::wstring& title, const fs::path& start) {
  shell_fake::Shell& shell = shell_fake::Get();
  shell.folder_dialogs.push_back({owner, title, start});
  return NextAnswer(shell.folder_answers);
}
