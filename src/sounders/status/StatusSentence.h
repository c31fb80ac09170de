#pragma once

#include "sounders/status/SounderStatus.h"

#include <optional>
#include <string>
#include <string_view>

// A processing unit's status report (sentence 616) as the sounder control
// acts on it.
struct tagPuStatusReport
{
    tagSEchosounderId id;             // (0, 0) when no record has the reported name
    int pingState = PU_PING_PASSIVE;  // EPuPingState

    bool operator==(const tagPuStatusReport &other) const
    {
        return id == other.id && pingState == other.pingState;
    }
};

// Absent while the detection gate is closed: reports are not acted on then.
// The third field names the sounder (exactly, as its record has it); every
// later item containing "XJ status" sets the ping state from the text after
// its "=", the last such item winning.
std::optional<tagPuStatusReport> parseSounderStatus(std::string_view sentence, const SounderStatusRecords &records,
                                                    bool detectionGateOpen);

// Sentence 451 reporting the result of an operation (kinds 452 start, 453
// ping, 454 logging, 469 logging with a second value).
struct tagOperationTexts
{
    std::string result; // the result code as text
    std::string error;  // error text, may be empty
    std::string value;
    std::string value2; // kind 469 only
};

struct tagStatusSentence
{
    std::string text; // empty for a kind without a sentence: nothing is sent
    // For 453, 454 and 469: the state the buttons follow, negative when the
    // value is "0".
    std::optional<int> code;
};

tagStatusSentence buildStatusSentence(int kind, const tagSEchosounderId &id, const tagOperationTexts &texts,
                                      std::string_view vesselId, const SounderStatusRecords &records);

// Sentence 451 as a state notice (kinds 450, 451, 456-461, 470, 471, 483,
// 486); the texts mean what the kind makes of them.
struct tagNoticeTexts
{
    std::string s1;
    std::string s2;
};

// Empty for any other kind: nothing is sent.
std::string buildStatusSentence(int kind, const tagSEchosounderId &id, const tagNoticeTexts &texts,
                                std::string_view vesselId, bool detectionGateOpen,
                                const SounderStatusRecords &records);
