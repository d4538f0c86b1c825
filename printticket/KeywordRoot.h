// The virtual base of every PrintTicket keyword interface and of the keyword
// base class: the manager holds keyword objects through it and reaches their
// other parts by dynamic cast.
#pragma once

namespace PTProvider {

class IKeywordRoot {
public:
    virtual ~IKeywordRoot() = default;
};

} // namespace PTProvider
