#pragma once
// The worker side of the Builder, for tests that play a step themselves.

#include "builder/builder.h"

namespace builder {

struct BuilderAccess {
  static bool RunTool(Builder& builder, const std::vector<std::wstring>& args,
                      const std::filesystem::path& working_dir, bool progress) {
    return builder.RunTool(args, working_dir, progress);
  }
  static void SetInstallFileOps(Builder& builder, const InstallFileOps& ops) { builder.install_ops = ops; }
};

}  // namespace builder
