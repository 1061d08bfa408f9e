#include "build/exception_text.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "config/layout.h"

namespace builder {

std::string ExceptionText(std::exception_ptr error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& e) {
      std::string text = ErrorText(e.code());
      if (!e.path1().empty()) text += " (" + PathText(e.path1()) + ")";
      return text;
    } catch (const std::system_error& e) {
      return ErrorText(e.code());
    } catch (const std::bad_alloc&) {
      return "mémoire insuffisante";
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "erreur inconnue";
    }
  } catch (...) {
    // Building the text itself failed (out of memory): an empty message
    // still lets the caller end the run.
    return {};
  }
}

}  // namespace builder
