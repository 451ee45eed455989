#include "kernel/SafeName.h"

#include <type_traits>

namespace {

// Names reach this rule as UTF-16 (packs, lists) and UTF-8 (requests); every character the
// rule looks at is ASCII, so one walk over the code units serves both.
template <typename Char>
Status check(std::basic_string_view<Char> name) {
    if (name.empty())
        return Status::InvalidArgument(u"the name is empty");
    auto isSeparator = [](Char c) { return c == Char('\\') || c == Char('/'); };
    if (isSeparator(name[0]))
        return Status::InvalidArgument(u"the name begins at the root");
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        std::basic_string_view<Char> part = name.substr(start, end - start);
        if (part.empty())
            return Status::InvalidArgument(u"the name has an empty component");
        if (part.size() <= 2 && part.find_first_not_of(Char('.')) == part.npos)
            return Status::InvalidArgument(u"the name has a \".\" or \"..\" component");
        for (Char c : part) {
            // A colon is a drive on Windows ("C:x") or a stream of a file ("a:b").
            if (c == Char(':'))
                return Status::InvalidArgument(u"the name has a drive or a colon");
            auto unit = static_cast<std::make_unsigned_t<Char>>(c);
            if (unit < 0x20 || unit == 0x7f)
                return Status::InvalidArgument(u"the name has a control character");
        }
        start = end + 1;
    }
    return Status::OK();
}

}  // namespace

Status checkSafeName(std::u16string_view name) {
    return check(name);
}

Status checkSafeName(std::string_view utf8) {
    return check(utf8);
}
