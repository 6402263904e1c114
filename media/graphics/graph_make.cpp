// The short entry points that make empty or drawable graphs.
#include "media/base/log.h"
#include "media/file/async_load.h"
#include "media/graphics/graph.h"
#include "media/graphics/graph_settings.h"
#include "media/graphics/graphics_state.h"

namespace ZaDod {

int MakeGraph(int width, int height, int) {
    SetupGraphParam param;
    InitSetupGraphParamFromSettings(&param);
    return MakeGraphFromParam(&param, width, height, 0, 8, GetUseASyncLoadFlag(), 0);
}

int MakeDrawableGraph(int width, int height, int alphaFlag) {
    // The software renderer draws onto graphs without alpha only; a program that asks
    // for alpha there learns why it got nothing.
    if (alphaFlag && GraphicsSys.hardware != 1) {
        LogFormatUtf16(u"ソフトウエアレンダリングモードではアルファチャンネル付きの描画可能グラフィックは作成できません Size:%dx%d",
                       width, height);
        return -1;
    }
    SetupGraphParam param;
    InitSetupGraphParamDrawable(&param, GraphCreateSettingsData.words.colorBits, alphaFlag);
    // The multisampling SetDrawableGraphMultiSample asked for.
    param.multiSampleCount = GraphicsDrawSettings.multiSampleCount;
    param.multiSampleQuality = GraphicsDrawSettings.multiSampleQuality;
    param.transColor = static_cast<int32_t>(GetGraphTransColor());
    return MakeGraphFromParam(&param, width, height, 0, 8, GetUseASyncLoadFlag(), 0);
}

}  // namespace ZaDod
