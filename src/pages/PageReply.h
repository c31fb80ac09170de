#pragma once

#include <QString>

struct tagCmdSpec;

// Sentence 401 for a command's page: its element list framed for the web
// server. A list too large for one datagram is answered by a short failure
// element instead, and the executive says so in its log, since the web
// server would otherwise wait for a page that never comes.
QString pageReplyText(const tagCmdSpec &command, const QString &elements);
