// mxm import and mxm export: XM to MXM and back, refusing losses unless --lossy.
#include <cstdio>

#include "module/module_file.h"
#include "module/xm_reader.h"
#include "music/mxm_validate.h"
#include "mxm_tool.h"

static void Warn(const mxm::ConversionLog& log) {
  for (const std::string& loss : log.losses) std::fprintf(stderr, "mxm: warning: %s\n", loss.c_str());
}

// A refused conversion: the reason, and how many items stood in the way.
static int ComplainRefused(const char* in, const std::string& error, const mxm::ConversionLog& log,
                           bool lossy) {
  Complain(std::string(in) + ": " + error);
  if (!log.losses.empty() && !lossy)
    std::fprintf(stderr, "mxm: %zu item(s) cannot be carried over; --lossy drops them\n",
                 log.losses.size());
  return 1;
}

// XM to MXM: 0, 1 with the reason on stderr.
static int Import(const ToolOptions& options, std::vector<uint8_t>& image) {
  std::vector<uint8_t> xm;
  std::string error;
  const char* in = options.files[0].c_str();
  if (!ReadToolInput(options, xm, error)) return Complain(error), 1;
  if (!mxm::IsXmData(xm)) return Complain(std::string(in) + ": not an XM module"), 1;
  mxm::ConversionLog log;
  if (!mxm::ImportXm(xm.data(), xm.size(), options.lossy, image, log, error)) {
    return ComplainRefused(in, error, log, options.lossy);
  }
  Warn(log);
  ModuleProblem problem;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem)) {
    std::fprintf(stderr, "mxm: %s: the converted module breaks a rule of MXM at byte 0x%x: %s\n", in,
                 problem.offset, problem.reason);
    return 1;
  }
  return 0;
}

// MXM to XM: 0, 1 with the reason on stderr.
static int Export(const ToolOptions& options, std::vector<uint8_t>& xm) {
  std::vector<uint8_t> image;
  std::string error;
  const char* in = options.files[0].c_str();
  if (!ReadToolInput(options, image, error)) return Complain(error), 1;
  if (!mxm::IsMxmData(image)) return Complain(std::string(in) + ": not an MXM module"), 1;
  ModuleProblem problem;
  if (!ValidateModule(image.data(), uint32_t(image.size()), &problem)) {
    std::fprintf(stderr, "mxm: %s: not a valid MXM module: at byte 0x%x: %s\n", in, problem.offset,
                 problem.reason);
    return 1;
  }
  mxm::ConversionLog log;
  if (!mxm::ExportXm(image.data(), image.size(), options.lossy, xm, log, error)) {
    return ComplainRefused(in, error, log, options.lossy);
  }
  Warn(log);
  return 0;
}

// The output is checked before the conversion, and written only when it succeeded.
static int Convert(const ToolOptions& options, int (*convert)(const ToolOptions&, std::vector<uint8_t>&)) {
  OutputFile out;
  if (!OpenToolOutput(out, options.files[1].c_str(), options.builtin ? nullptr : options.files[0].c_str())) return OutputFailed;
  std::vector<uint8_t> converted;
  if (int status = convert(options, converted)) {
    AbandonOutputFile(out);
    return status;
  }
  return WriteToolOutput(out, converted.data(), converted.size());
}

int RunImport(const ToolOptions& options) { return Convert(options, Import); }

int RunExport(const ToolOptions& options) { return Convert(options, Export); }
