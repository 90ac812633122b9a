#pragma once
// A check the owner of a connection runs before any transaction on it that
// may write commits (or commits retaining): it throws to refuse the commit,
// having rolled the transaction back. One per connection; empty to remove.
#include <functional>

namespace db {

class Database;
class Transaction;

void setCommitGuard(const Database *database, std::function<void(Transaction &)> guard);

} // namespace db
