// TEMPORARY stand-in, replaced at merge by the resolver built alongside: it
// takes AS numbers only and refuses every rule that needs AS names or
// registrations, as the real one does when no source gave any.
#include "prefixes/OriginChoice.h"

#include "prefixes/AsDirectory.h"
#include "text/Refusals.h"

#include <algorithm>

namespace quendrel::prefixes {

bool OriginChoice::Empty() const noexcept {
    return originAs.empty() && operators.empty() && asNamePatterns.empty() && originCountries.empty();
}

ResolvedOrigins ResolveOriginChoice(const OriginChoice &choice, const AsDirectory &) {
    if (!choice.operators.empty() || !choice.asNamePatterns.empty() || !choice.originCountries.empty()) {
        throw IncompleteRequest("choosing origins by operator, AS name or country needs a list of AS names or RIR "
                                "statistics with asn records, and no source gave any",
                                "", "--from");
    }
    ResolvedOrigins resolved;
    resolved.ases = choice.originAs;
    std::ranges::sort(resolved.ases);
    resolved.ases.erase(std::unique(resolved.ases.begin(), resolved.ases.end()), resolved.ases.end());
    return resolved;
}

} // namespace quendrel::prefixes
