#pragma once

#include <QString>

// Message boxes for the operator. They are modal and appear only on a real
// display; headless, the text is logged and nothing blocks.
enum class EBoxKind
{
    Critical,
    Information
};

void showOperatorBox(EBoxKind kind, const QString &title, const QString &text);
