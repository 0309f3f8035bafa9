#include "console/text_output.hpp"

#include <string>
#include <utility>

#include "console/cli.hpp"
#include "console/core/errors.hpp"

namespace console {

TextOutput::TextOutput(Writer write, bool utf8) : write_(std::move(write)), utf8_(utf8) {}

void TextOutput::show(const Screen& screen, Moment moment) {
  if (moment != Moment::LineWait && moment != Moment::End) return;
  if (failed_) return;
  // A form feed line between frames, so that a pager or a script can tell
  // them apart.
  const std::string frame = (frames_++ > 0 ? "\f\n" : "") + textFrame(screen, utf8_);
  const WriteFailure failure = write_(frame);
  if (failure.number != 0) {
    failed_ = true;
    throw FatalError(failure.number, CodeSite{__FILE__, __LINE__},
                     outputFailureNote(failure.reason.empty() ? errorText(failure.number)
                                                              : std::string_view(failure.reason)));
  }
}

}  // namespace console
