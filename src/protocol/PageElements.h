#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// ---- Writing page elements
//
// An element is one object of quoted pairs without white space, its keys in
// the fixed order of its kind; the readers below and the web server's page
// scripts rely on that order. Values go out exactly as given: nothing is
// escaped, so a value must not hold a double quote. Pairs shown in brackets
// in a kind's order are written only when not empty. With appendComma a ","
// follows the object, so that elements can simply be concatenated; the page
// reply drops the list's last one.

// id, label, enabled, show, [status], [msg], type "button".
std::string encodeButton(std::string_view id, std::string_view label, std::string_view enabled,
                         std::string_view show, std::string_view status, std::string_view msg, bool appendComma);
// id, label, show, type "caption". A caption is never enabled or disabled:
// enabled is accepted and not written.
std::string encodeCaption(std::string_view id, std::string_view label, std::string_view enabled,
                          std::string_view show, bool appendComma);
// id, label, enabled, show, [status], [msg], type "checkbox", value.
std::string encodeCheckbox(std::string_view id, std::string_view label, std::string_view enabled,
                           std::string_view show, std::string_view value, std::string_view status,
                           std::string_view msg, bool appendComma);
// id, label, enabled, show, status ("1" when empty), [msg], type "select",
// options, value. The options are one text, separated as the page and its
// script agree.
std::string encodeSelect(std::string_view id, std::string_view label, std::string_view enabled,
                         std::string_view show, std::string_view options, std::string_view value,
                         std::string_view status, std::string_view msg, bool appendComma);
// id, label, enabled, show, [status], [msg], type "text", value.
std::string encodeText(std::string_view id, std::string_view label, std::string_view enabled, std::string_view show,
                       std::string_view value, std::string_view status, std::string_view msg, bool appendComma);

// ---- Page answers to the web server

// The longest page answer: what one UDP datagram over IPv4 can carry.
inline constexpr std::size_t PageReplyMax = 65507;

// Sentence 401: "$ORHYX,401,SOCKET_DESCRIPTOR=<request id>,PAGE_DESCRIPTOR=
// <page>,SOUNDER_TYPE=<type>,SOUNDER_SERIAL=<serial>[<elements>]" and the
// line end. The comma the last element brought along is dropped; any other
// text of the list, a ",]" inside a value included, goes out as it is.
// A list that would make the sentence longer than PageReplyMax (a big
// folder's listing) could never be sent: pageTooLargeElement stands in for it,
// so the page still gets an answer.
std::string buildPageReply(int requestId, std::string_view pageDescriptor, int soundertype, int serialnumber,
                           std::string_view elementList);
// The length of sentence 401 with the whole list, as if nothing stood in for it.
std::size_t pageReplySize(int requestId, std::string_view pageDescriptor, int soundertype, int serialnumber,
                          std::string_view elementList);
// The short failure element: a caption "PAGE_REPLY_TOO_LARGE" whose label
// names the size of the answer it replaces.
std::string pageTooLargeElement(std::size_t replySize);

// One sounder of the list that answers INITIAL.
struct tagSounderListItem
{
    int soundertype = 0;
    int serialnumber = 0;
    std::string name;
};

// Sentence 403: the header names the active sounder; then in brackets per
// sounder "sounder_type":"<t>"&"sounder_serial":"<s>"&"sounder_name":"<n>",
// sounders joined by "&" as well; then the line end. No sounders give "[]".
std::string buildSounderListReply(int requestId, std::string_view pageDescriptor, int activeType, int activeSerial,
                                  const std::vector<tagSounderListItem> &sounders);

// ---- Reading page elements back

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
