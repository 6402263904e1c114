// The Picture filter methods: each passes its integer arguments (0 for
// anything else, a double too) with the filter type to the media layer,
// which changes the graph in place for every picture sharing it. A live
// picture the media layer leaves unfiltered is reported in the log, once per
// method and cause.
#include <set>
#include <string>
#include <utility>

#include "media/graphics/graph_filter.h"
#include "media/graphics/render_settings.h"
#include "runtime/library/native_args.h"
#include "runtime/library/picture.h"
#include "runtime/vm/context.h"
#include "runtime/vm/runtime_log.h"

namespace kv {
namespace {

enum FilterType : int32_t { kMono = 0, kGauss = 1, kHsb = 5, kInvert = 6, kLevel = 7, kTwoColor = 8 };
constexpr int32_t kFilterArgs = 5;

const char* methodName(FilterType type) {
  switch (type) {
    case kMono: return "applyMonoFilter";
    case kGauss: return "applyGaussFilter";
    case kHsb: return "applyHSBFilter";
    case kInvert: return "applyInvertFilter";
    case kLevel: return "applyLevelFilter";
    default: return "applyTwoColorFilter";
  }
}

std::set<std::pair<int32_t, int>> gWarned;  // (filter type, cause) already reported

void warnUnfiltered(FilterType type, int graph) {
  int w = 0, h = 0;
  if (ZaDod::GetGraphSize(graph, &w, &h) != 0) return;  // a disposed picture shows nothing anyway
  const int cause = ZaDod::GetGraphFilterRefusal();
  if (!gWarned.insert({type, cause}).second) return;
  std::string text = std::string("Picture.") + methodName(type) + ": the picture (" + std::to_string(w) + " x " +
                     std::to_string(h) + ") was left unfiltered: ";
  text += cause == ZaDod::kGraphFilterRefusalTooLarge
              ? "the graphics device runs this filter only on pictures no larger than its largest texture"
              : "the graphics device could not run the filter";
  logSystemWarning(text.c_str());
}

// Every filter kind reads its arguments as ints; the unused ones are ignored.
int graphFilter(int handle, int type, const int* params, int /*count*/) {
  return ZaDod::GraphFilter(handle, type, params[0], params[1], params[2], params[3], params[4]);
}

FilterCall gFilterCall = &graphFilter;

template <FilterType Type, int32_t Count>
void filterMethod(KVContext* ctx) {
  KVobj* self = ctx->receiver();
  int params[kFilterArgs] = {};
  for (int32_t i = 0; i < Count; ++i) params[i] = intArg(ctx, i, 0);
  int graph = self && self->isPicture() ? static_cast<KVPicture*>(self)->graph : -1;
  if (gFilterCall(graph, Type, params, Count) != 0) warnUnfiltered(Type, graph);
  ctx->pushUndefined();
}

}  // namespace

FilterCall& pictureFilterCall() { return gFilterCall; }

const MethodRow kFilterMethods[6] = {
    {"applyMonoFilter", kFilterArgs, &filterMethod<kMono, 2>},
    {"applyGaussFilter", kFilterArgs, &filterMethod<kGauss, 2>},
    {"applyHSBFilter", kFilterArgs, &filterMethod<kHsb, 4>},
    {"applyInvertFilter", kFilterArgs, &filterMethod<kInvert, 0>},
    {"applyLevelFilter", kFilterArgs, &filterMethod<kLevel, 5>},
    {"applyTwoColorFilter", kFilterArgs, &filterMethod<kTwoColor, 5>},
};

}  // namespace kv
