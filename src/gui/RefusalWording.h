#pragma once

#include "text/RefusalReason.h"

#include <exception>
#include <string>

// The core's refusals in the window's words (UTF-8 Chinese), built from what
// each refusal carries: the file, the line or the record and byte, the figures,
// the choice that is missing. The command line keeps the core's English.
namespace quendrel {

std::string RefusalInWindowWords(const std::exception &refusal);

class BadInput;
class FieldRefused;

namespace fetch {
class FetchFailed;
}

// A failed download in the window's words: its URL and what went wrong.
std::string FetchFaultInWindowWords(const fetch::FetchFailed &failed);

// Why a reader or the fetcher refused, in the window's words, from its code
// and what it found; "" for RefusalReason::Unspecified, where only the
// core's own message says why.
std::string ReasonInWindowWords(const RefusalCause &cause);

// Why a piece of data was refused, without where: the window's words where
// the refusal's code has them, else the core's own detail.
std::string WhyInWindowWords(const BadInput &refusal);

// A failed system call's error number in the window's words.
std::string SystemErrorInWindowWords(int error);

// Why a field text was refused, in the window's words, to follow the field's
// label; the core's own reason where the refusal does not say which rule the
// text broke.
std::string FieldReasonInWindowWords(const FieldRefused &refusal);

} // namespace quendrel
