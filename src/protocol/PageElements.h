#pragma once

#include <string>
#include <string_view>

namespace protocol {

// One page element read back from a page text built earlier: the texts of its
// pairs, each empty when the element does not carry it.
struct tagPageElement
{
    bool found = false;
    std::string label;
    std::string enabled;
    std::string show;
    std::string status;
    std::string msg;
    std::string value; // read by readElementWithValue only

    bool operator==(const tagPageElement &other) const
    {
        return found == other.found && label == other.label && enabled == other.enabled && show == other.show
            && status == other.status && msg == other.msg && value == other.value;
    }
};

// The element is the object around the first occurrence of id in the page:
// the nearest '{' at or before it up to the first '}' after it. The readers
// do not parse the page; an id that also occurs earlier inside another
// element (in its label, say) finds that element. Not found when either brace
// is missing or the object is empty.
tagPageElement readElement(std::string_view pageText, std::string_view id);
// The same and the "value" pair, for check boxes, lists and text fields.
tagPageElement readElementWithValue(std::string_view pageText, std::string_view id);

} // namespace protocol
