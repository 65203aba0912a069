#pragma once
// What a row's bound values take in a statement sent to the server, for
// bounding a batch by bytes and refusing a row beyond the server's packet.

#include <cstdint>

class DbParamList;

// At most (text counted as 3 bytes a character): cheap enough for every row.
int64_t packetBytesOf(const DbParamList& params);
// Text counted exactly as UTF-8; only asked for the rare row whose bound is
// beyond the packet.
int64_t exactPacketBytesOf(const DbParamList& params);
