#include "console/text_output.hpp"

#include <string>
#include <utility>

#include "console/screen/capabilities.hpp"
#include "console/core/errors.hpp"

namespace console {
namespace {

Capabilities textOnly() {
  Capabilities text;
  text.cursorAddressing = false;
  return text;
}

}  // namespace

TextOutput::TextOutput(Writer write, bool utf8)
    : write_(std::move(write)), renderer_(textOnly(), utf8) {}

void TextOutput::show(const Screen& screen, Moment moment) {
  if (moment != Moment::LineWait && moment != Moment::End) return;
  if (failed_) return;
  std::string frame;
  renderer_.render(screen, TerminalSize{}, frame);
  const WriteFailure failure = write_(frame);
  if (failure.number != 0) {
    failed_ = true;
    throw FatalError(
        failure.number, CodeSite{__FILE__, __LINE__},
        "cannot write to standard output: " +
            (failure.reason.empty() ? std::string(errorText(failure.number)) : failure.reason));
  }
}

}  // namespace console
