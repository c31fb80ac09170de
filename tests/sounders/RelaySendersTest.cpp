#include "sounders/relays/CRelaySenders.h"

#include "support/RecordingSender.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

struct EdgeCopy
{
    QString name;
    QByteArray data;
    int type;
    bool operator==(const EdgeCopy &o) const { return name == o.name && data == o.data && type == o.type; }
};

class RelaySenders : public ::testing::Test
{
protected:
    RecordingSender sender;
    std::vector<EdgeCopy> edge;
    CRelaySenders relays{sender,
                         [this](const QString &name, const QByteArray &data, int type) {
                             edge.push_back({name, data, type});
                         },
                         [] { return QStringLiteral("XJ2040_1187"); }};
};

TEST_F(RelaySenders, OperatorGuiGetsEverythingTheEdgeAllButProcessingUnitLists)
{
    const struct
    {
        const char *text;
        int edgeType; // 0: not copied
    } cases[] = {
        {"$ORHYX,12,NAME=XJ2040_1187~~STARTED=1$$$\n\r", 0},
        {"$ORHYX,31,1,2\n\r", 4},
        {"$GUICONF,default,,\r\n", 5},
        {"$ORHYX,31,$GUICONF\n\r", 5}, // the configuration sentence wins
        {"$ORHYX,451,450,1,\n\r", 3},
    };
    for (const auto &c : cases) {
        sender.clear();
        edge.clear();
        relays.sendQaMainappRT(QString::fromLatin1(c.text));
        EXPECT_EQ(sender.sent(), (std::vector<RecordingSender::Sent>{{c.text, "127.0.0.1", 25035}})) << c.text;
        if (c.edgeType == 0)
            EXPECT_TRUE(edge.empty()) << c.text;
        else
            EXPECT_EQ(edge, (std::vector<EdgeCopy>{{"XJ2040_1187", c.text, c.edgeType}})) << c.text;
    }
}

TEST_F(RelaySenders, ProcessingUnitSideLosesTheVesselIdAndSentence450)
{
    relays.fnRelayToPUSide("$ORHYX,450,default,452,X,0");
    EXPECT_EQ(sender.sentTo(14002), std::vector<std::string>{"$ORHYX,452,X,0\n\r"});

    // Another vessel's id stays; only this vessel's is removed.
    relays.setVesselId("VESSEL-7");
    EXPECT_EQ(relays.puSideText("$ORHYX,456,default,XJ1830_305,"), "$ORHYX,456,default,XJ1830_305,\n\r");
    EXPECT_EQ(relays.puSideText("$ORHYX,450,VESSEL-7,453,XJ1830_305,1"), "$ORHYX,453,XJ1830_305,1\n\r");
}

TEST_F(RelaySenders, HostStatusDisplayAndExternalGui)
{
    relays.sendDatagramToHost("$ORHYX,23,\n\r", 4001);
    relays.sendStatusItem(2040, 1187, "CPU_LOAD", "12.5%", 0);
    relays.sendToExternalGui("", false, false);
    relays.sendToExternalGui("$ORHYX,43,a\n\r", true, false);
    relays.sendToExternalGui("$ORHYX,43,b\n\r", false, true);
    EXPECT_EQ(sender.sent(), (std::vector<RecordingSender::Sent>{
                                 {"$ORHYX,23,\n\r", "127.0.0.1", 4001},
                                 {"2040_1187,CPU_LOAD,12.5%,0$", "127.0.0.1", 4811},
                                 {"$ORHYX,43,b\n\r", "127.0.0.1", 4811},
                             }));
    EXPECT_EQ(edge, (std::vector<EdgeCopy>{{"XJ2040_1187", "$ORHYX,43,b\n\r", 1}}));
}

} // namespace
