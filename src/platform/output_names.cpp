// OutputNamesApart: every pair of the run's file outputs, and each against --module.
#include "platform/output_names.h"

#include <cstdio>

#include "platform/output_file.h"
#include "platform/platform_state.h"

bool OutputNamesApart(char* reason, size_t size) {
  const HostOptions& options = Host.options;
  struct Named {
    const char* option;
    const char* path;
  };
  const Named outputs[] = {{"--frame-log", options.frameLogPath}, {"--wav", options.wavPath},
                           {"--record", options.recordPath}};
  constexpr int Count = int(sizeof outputs / sizeof outputs[0]);
  for (int i = 0; i < Count; i++) {
    if (!outputs[i].path) continue;
    if (options.modulePath && SameRegularFile(outputs[i].path, options.modulePath)) {
      std::snprintf(reason, size, "%s %s is the module file (--module %s); it would be replaced", outputs[i].option,
                    outputs[i].path, options.modulePath);
      return false;
    }
    for (int j = i + 1; j < Count; j++)
      if (outputs[j].path && SameRegularFile(outputs[i].path, outputs[j].path)) {
        std::snprintf(reason, size, "%s %s and %s %s name the same file", outputs[i].option, outputs[i].path,
                      outputs[j].option, outputs[j].path);
        return false;
      }
  }
  return true;
}
