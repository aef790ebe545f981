#include "text/Refusals.h"

namespace quendrel {

FieldRefused::FieldRefused(std::string_view field, std::string_view reason)
    : Refusal(std::string(field) + ": " + std::string(reason)), field_(field), reason_(reason) {}

NotANumber::NotANumber(std::string_view rejectedText, std::string_view field)
    : Refusal("'" + std::string(rejectedText) + "' is not a valid integer value"), rejectedText_(rejectedText),
      field_(field) {}

} // namespace quendrel
