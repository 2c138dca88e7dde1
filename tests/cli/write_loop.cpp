// Loops one of the program's own writers until it is killed, for the kill
// test: "config FILE" moves credentials out of FILE over and over, rewriting
// it with two configurations in turn; "journal FILE" appends journal lines of
// changing length, some of many pages. One byte on standard output says
// the loop has begun.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "../config/fake_credential_store.hpp"
#include "config/config_reader.hpp"
#include "config/credential_migration.hpp"
#include "orders/journal.hpp"
#include "write_loop_texts.hpp"

namespace {

using namespace quorvane;

void say_started() {
  const char started = '!';
  if (::write(STDOUT_FILENO, &started, 1) != 1) {
    std::_Exit(2);
  }
}

int rewrite_config(const std::string& file) {
  const Config first = *read_config_toml(testing::kFirstConfig);
  const Config second = *read_config_toml(testing::kSecondConfig);
  testing::FakeCredentialStore store;
  say_started();
  for (unsigned round = 0;; ++round) {
    const Config& config = round % 2 == 0 ? second : first;
    if (!migrate_credentials(config, "https://dx.example", "demo", "demo", file, store)) {
      return 1;
    }
  }
}

int append_journal(const std::string& file) {
  Journal journal(file, "dxtrade", "DXP-1001", std::cerr);
  say_started();
  for (unsigned round = 0;; ++round) {
    JournalEntry entry;
    entry.action = "buy";
    entry.parameters = {{"symbol", "AAPL"}, {"quantity", round}};
    // Every fourth line spans many pages, which a kill can cut.
    entry.reply = std::string(round % 4 == 3 ? 65536 : 40, 'r');
    entry.outcome = "sending";
    journal.append(entry);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: write_loop config|journal FILE\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "config") {
    return rewrite_config(argv[2]);
  }
  if (mode == "journal") {
    return append_journal(argv[2]);
  }
  return 2;
}
