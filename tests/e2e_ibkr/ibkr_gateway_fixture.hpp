#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "sandbox_process.hpp"

namespace quorvane::testing {

// The real quorvane-cli against the sandbox's TWS API gateway, through a
// config of its own (client id 9).
class IbkrGatewayFixture : public ::testing::Test {
 protected:
  // `tws`: the gateway's settings; null for its built-in scenario.
  void start(const nlohmann::json& tws) {
    sandbox_ = SandboxProcess::start(tws.is_null() ? nlohmann::json::object()
                                                   : nlohmann::json{{"tws", tws}});
    ASSERT_TRUE(sandbox_);
    config_ = sandbox_->folder() / "config.toml";
    std::ofstream(config_) << fmt::format(
        "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://ibkr.example\"\n"
        "gateway_address = \"127.0.0.1:{}\"\nclient_id = 9\n",
        sandbox_->tws_port());
  }

  // The journal goes to the sandbox's folder, never to the user's.
  ProcessResult run(const std::vector<std::string>& words,
                    const std::vector<EnvChange>& environment = {}) const {
    std::vector<std::string> arguments = {"--config", config_.string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<EnvChange> changes = {{"XDG_STATE_HOME", sandbox_->folder().string()}};
    changes.insert(changes.end(), environment.begin(), environment.end());
    return run_process(QUORVANE_CLI_PATH, arguments, changes);
  }

  // The gateway's log of requests named `name`, as their fields.
  std::vector<std::vector<std::string>> requests(const std::string& name) const {
    std::vector<std::vector<std::string>> found;
    for (const nlohmann::json& request : sandbox_->request_log()) {
      if (request.value("request", "") == name) {
        found.push_back(request.at("fields").get<std::vector<std::string>>());
      }
    }
    return found;
  }

  std::unique_ptr<SandboxProcess> sandbox_;
  std::filesystem::path config_;
};

}  // namespace quorvane::testing
