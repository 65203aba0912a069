#pragma once
// A commit whose reply was lost with the link: the server may have committed
// the transaction or not, so its rows are neither counted as copied nor
// written again before the destination is asked. A handler that knows only
// a lost link still sees one.

#include "platform/db/DbLinkLost.h"

class TCommitInDoubt : public DbLinkLost {
public:
    explicit TCommitInDoubt(const DbLinkLost& lost);
};
