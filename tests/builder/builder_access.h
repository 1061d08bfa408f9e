#pragma once
// The worker side of the Builder, for tests that play a step themselves.

#include "builder/builder.h"

namespace builder {

struct BuilderAccess {
  static bool RunTool(Builder& builder, const std::vector<std::wstring>& args,
                      const std::filesystem::path& working_dir, ToolProgress progress) {
    return builder.RunTool(args, working_dir, progress);
  }
  static void SetInstallFileOps(Builder& builder, const InstallFileOps& ops) { builder.install_ops = ops; }
  // What the run's failure will be judged by, as if a tool had just failed.
  static void SetFailure(Builder& builder, const FailureFacts& facts, bool untested_disc) {
    builder.failure_facts = facts;
    builder.untested_disc = untested_disc;
  }
};

}  // namespace builder
