/*
 * Checks that pageErrorText gives each listed code its fixed message, trailing space and embedded
 * newline included, and that 0, -1 and an unlisted code such as 28 all give "Unknown error".
 */
#include "pages/PageErrors.h"

#include <gtest/gtest.h>

namespace {

TEST(PageErrors, KnownCodesHaveTheirMessagesAndOthersAreUnknown)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {1, "Request id token (SOCKET_DESCRIPTOR) not found."},
        {17, "Serial number value not found, too large number or end delimiter (, or [) misplaced or missing. "},
        {39, "Ping status is faulty. The echo sounder is not pinging. \nTry to turn pinging off and on to correct "
             "the problem."},
        {54, "Error updating new active echo sounder from database during ping synch handling."},
        {201, "Not able to check remaining disc size. Unknown or missing raw data or grid location."},
        {0, "Unknown error"},
        {28, "Unknown error"},
        {-1, "Unknown error"},
    };
    // The QString is compared as std::string so that a mismatch prints both texts, and the code is
    // streamed to name the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(pageErrorText(c.code).toStdString(), c.text) << c.code;
}

} // namespace
