/*
 * Turns a lost link into a commit of unknown outcome.
 */
#include "dbaccess/CommitInDoubt.h"

TCommitInDoubt::TCommitInDoubt(const DbLinkLost& lost) : DbLinkLost(lost) {}
