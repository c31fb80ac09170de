/*
 * Tests CRelaySenders, which sends sentences through a sender to fixed local ports and may pass a
 * copy to an edge callback with a type number. The fixture builds it with a RecordingSender, a
 * lambda that stores each edge copy in edge, and a lambda giving the name that edge copies carry.
 * Cases cover the operator GUI relay, removing the vessel id and sentence 450 from text for the
 * processing unit side, the log line of a GUI send, and the host, status display and external GUI
 * sends.
 */
#include "sounders/relays/CRelaySenders.h"

#include "support/MessageCapture.h"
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
    // Field-wise equality lets EXPECT_EQ compare whole vectors of copies.
    bool operator==(const EdgeCopy &o) const { return name == o.name && data == o.data && type == o.type; }
};

class RelaySenders : public ::testing::Test
{
protected:
    RecordingSender sender;
    std::vector<EdgeCopy> edge;
    // Declared after sender and edge, so both are already built when the relays and their lambdas
    // are made.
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
        // Both recorders are cleared for each row, so every row sees only its own send.
        sender.clear();
        edge.clear();
        relays.sendQaMainappRT(QString::fromLatin1(c.text));
        EXPECT_EQ(sender.sent(), (std::vector<RecordingSender::Sent>{{c.text, "127.0.0.1", 25035}})) << c.text;
        // Sentence 12, the processing unit list, is the only row not copied. A $GUICONF anywhere
        // in the text gives type 5, even behind sentence 31.
        if (c.edgeType == 0)
            EXPECT_TRUE(edge.empty()) << c.text;
        else
            EXPECT_EQ(edge, (std::vector<EdgeCopy>{{"XJ2040_1187", c.text, c.edgeType}})) << c.text;
    }
}

TEST_F(RelaySenders, ProcessingUnitSideLosesTheVesselIdAndSentence450)
{
    relays.fnRelayToPUSide("$ORHYX,450,default,452,X,0");
    // Before setVesselId, the field "default" is removed like a vessel id, along with 450, and
    // "\n\r" is appended.
    EXPECT_EQ(sender.sentTo(14002), std::vector<std::string>{"$ORHYX,452,X,0\n\r"});

    const struct
    {
        const char *legend;
        const char *vesselId;
        const char *text;
        const char *expected;
    } rows[] = {
        {"another vessel's id stays", "VESSEL-7", "$ORHYX,456,default,XJ1830_305,", "$ORHYX,456,default,XJ1830_305,\n\r"},
        {"this vessel's id goes", "VESSEL-7", "$ORHYX,450,VESSEL-7,453,XJ1830_305,1", "$ORHYX,453,XJ1830_305,1\n\r"},
        // Only a whole field is the id: "51" is also the end of "451" and of a name.
        {"id inside the sentence id", "51", "$ORHYX,451,XJ1810_5", "$ORHYX,451,XJ1810_5\n\r"},
        {"id at the end of a name", "51", "$ORHYX,458,XJ1810_51,0", "$ORHYX,458,XJ1810_51,0\n\r"},
        {"a numeric id as its own field", "51", "$ORHYX,450,51,452,X,0", "$ORHYX,452,X,0\n\r"},
        {"every field that is the id", "51", "$ORHYX,456,51,XJ1810_5,51,1", "$ORHYX,456,XJ1810_5,1\n\r"},
        {"the last field has no comma and stays", "51", "$ORHYX,471,51", "$ORHYX,471,51\n\r"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        relays.setVesselId(row.vesselId);
        EXPECT_EQ(relays.puSideText(row.text).toStdString(), row.expected);
    }
}

// The log line of a sentence to the operator GUI shows the sentence as it was
// sent, whatever it holds.
TEST_F(RelaySenders, TheOperatorGuiLogLineKeepsPercentSignsOfTheSentence)
{
    // The percent signs must come through literally. The 39 bytes counted in the log line include
    // the trailing "\n\r".
    const char text[] = "$ORHYX,451,470,default:XJ1810_5,%1 %2\n\r";
    CMessageCapture capture;
    relays.sendQaMainappRT(QString::fromLatin1(text));
    EXPECT_TRUE(capture.contains(QStringLiteral("Datagram sent to QaMainappRT: ") + QString::fromLatin1(text)
                                 + QStringLiteral(" bytes sent:39 ip: 127.0.0.1 port: 25035")))
        << capture.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(RelaySenders, HostStatusDisplayAndExternalGui)
{
    relays.sendDatagramToHost("$ORHYX,23,\n\r", 4001);
    relays.sendStatusItem(2040, 1187, "CPU_LOAD", "12.5%", 0);
    relays.sendToExternalGui("", false, false);
    relays.sendToExternalGui("$ORHYX,43,a\n\r", true, false);
    relays.sendToExternalGui("$ORHYX,43,b\n\r", false, true);
    // Of the three external GUI calls, only the one passing false, true reaches the sender, and it
    // alone is copied to the edge with type 1. The empty text is not sent. The status item is sent
    // as type_serial, name, value and last argument, ended by "$".
    EXPECT_EQ(sender.sent(), (std::vector<RecordingSender::Sent>{
                                 {"$ORHYX,23,\n\r", "127.0.0.1", 4001},
                                 {"2040_1187,CPU_LOAD,12.5%,0$", "127.0.0.1", 4811},
                                 {"$ORHYX,43,b\n\r", "127.0.0.1", 4811},
                             }));
    EXPECT_EQ(edge, (std::vector<EdgeCopy>{{"XJ2040_1187", "$ORHYX,43,b\n\r", 1}}));
}

} // namespace
