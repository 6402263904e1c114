// Single-graph loads: the request, its asynchronous job and the synchronous body.
#include "media/graphics/graph_load.h"

#include <cstring>

#include "media/base/log.h"
#include "media/base/memory.h"
#include "media/file/async_load.h"
#include "media/file/file_access.h"
#include "media/graphics/graph_async.h"
#include "media/graphics/graph_load_job.h"
#include "media/graphics/graph_settings.h"
#include "media/graphics/graph_trans_alpha.h"
#include "media/graphics/graphics_state.h"

namespace ZaDod {

namespace {

// A 1-byte image without alpha of any kind is drawn through a palette texture.
bool paletteImage(const BaseImage* image, const BaseImage* alphaImage) {
    // Palette only when each pixel is a single byte with no alpha bits, no separate alpha image
    // and the plain format code.
    return image->format.bytesPerPixel == 1 && image->format.alphaWidth == 0 && alphaImage == nullptr &&
           image->format.formatCode == kPixelPlain;
}

// Runs on a worker: the request comes back from the job's data, where LoadGraphRequest packed it,
// and the body runs in task mode.
int loadJob(AsyncLoadJob* job) {
    GraphLoadRequest request;
    UnpackGraphLoadRequest(job->Data, &request);
    const int result = LoadGraphBody(&request, 1);
    // A rebuild ends its job with 0 whatever the body returned; a new graph's job gets the body's
    // result.
    EndGraphJob(request.handle, request.rebuild ? 0 : result);
    return 0;
}

}  // namespace

void InitGraphLoadRequest(GraphLoadRequest* request) {
    // Zeroed first, so every field the set-up calls leave alone starts at 0 or null. Handle -1
    // tells LoadGraphRequest there is no graph yet.
    std::memset(request, 0, sizeof(*request));
    SetupImageLoadStream(&request->stream, 0);
    InitSetupGraphParamFromSettings(&request->param);
    request->handle = request->baseHandle = -1;
}

int LoadImagesForGraph(GraphLoadRequest* request, BaseImage* color, BaseImage* alpha) {
    const bool fromMemory = request->fileName == nullptr;
    // Alpha mode for a file load is 2 when the settings say there is no alpha file and 0
    // otherwise. For a memory load it is 1 when an alpha memory image is given and 2 when not.
    const int alphaMode = !fromMemory ? (request->param.noAlphaFile ? 2 : 0) : request->alphaMemImage ? 1 : 2;
    // Only the low 24 bits of the transparent colour reach the stream; the top byte is dropped.
    request->stream.transColor = static_cast<uint32_t>(request->param.transColor) & 0xFFFFFF;
    return LoadColorAndAlphaBaseImage(&request->stream, request->fileName, request->memImage,
                                      request->memImageSize, fromMemory ? 1 : 0, request->alphaMemImage,
                                      request->alphaMemImageSize, alphaMode, color, alpha, request->mirror);
}

int FileExistsForGraph(const char16_t* fileName) {
    // A file counts as present when it can be opened; it is closed at once.
    FileStream stream = FileAccessOpen(fileName, 0, 1, 0);
    if (stream == 0) return 0;
    FileAccessClose(stream);
    return 1;
}

GraphReloadSource ReloadSourceOf(const GraphLoadRequest* request) {
    // Gathers what a later reload needs: both sources, the caller's images, the mirror flag and
    // the stream's ARGB8 conversion setting.
    GraphReloadSource source{};
    source.fileName = request->fileName;
    source.memImage = request->memImage;
    source.memImageSize = request->memImageSize;
    source.alphaMemImage = request->alphaMemImage;
    source.alphaMemImageSize = request->alphaMemImageSize;
    source.image = request->image;
    source.alphaImage = request->alphaImage;
    source.mirror = request->mirror;
    source.convertToARGB8 = request->stream.convertToARGB8;
    return source;
}

int LoadGraphBody(GraphLoadRequest* request, int inTask) {
    BaseImage color{}, alpha{};
    BaseImage* image = request->image;
    BaseImage* alphaImage = request->alphaImage;
    // loaded marks images decoded here, which this function must release. A caller's images are
    // used as given and never released.
    const bool loaded = image == nullptr;
    // A load that a worker starts once the library ends reads nothing.
    if (inTask && ASyncLoadGiveUp()) return -1;
    if (loaded) {
        const int got = LoadImagesForGraph(request, &color, &alpha);
        if (got < 0) {
            // A rebuild, or a memory load that fails to decode, gets no movie fallback and no
            // message.
            if (request->rebuild || request->fileName == nullptr) return -1;
            if (!FileExistsForGraph(request->fileName)) {
                LogFormatUtf16(u"画像ファイル %s がありません", request->fileName);
                return -1;
            }
            // Not an image: perhaps a movie; a file that is neither is an error.
            if (OpenGraphMovie(&request->param, request->fileName, request->handle, inTask) != 0) {
                LogFormatUtf16(u"Image File Load Error : %s \n", request->fileName);
                return -1;
            }
            return FillGraph(request->handle, 0, 0, 0, 0);
        }
        image = &color;
        // A result of 0 means an alpha image was decoded alongside; any other success means colour
        // only.
        alphaImage = got == 0 ? &alpha : nullptr;
        // Decoded on a worker while the library ends: the graph would only be thrown away.
        if (inTask && ASyncLoadGiveUp()) {
            ReleaseBaseImage(&color);
            ReleaseBaseImage(&alpha);
            return -1;
        }
    }
    int result = CreateGraphFromImageBody(&request->param, request->rebuild, request->handle, image, alphaImage,
                                          request->textureFlag, inTask);
    // Reload data is recorded only for a new graph; a rebuild leaves the graph's reload data as it
    // is.
    if (result == 0 && !request->rebuild) {
        const GraphReloadSource source = ReloadSourceOf(request);
        result = SetGraphReloadData(request->param.noReloadData, request->handle, &source, -1, 1);
    }
    // Decoded images are released whether or not creation succeeded.
    if (loaded) {
        ReleaseBaseImage(&color);
        ReleaseBaseImage(&alpha);
    }
    return result;
}

int LoadGraphRequest(GraphLoadRequest* request, int asyncFlag, int inTask) {
    // A rebuild needs the graph to exist already. Any other request gets a new handle, which the
    // failure path below gives back.
    if (request->rebuild) {
        if (GetGraphData(request->handle, 0) == nullptr) return -1;
    } else {
        request->handle = AddHandle(HANDLETYPE_GRAPH, 0, -1);
        if (request->handle == -1) return -1;
    }
    const int handle = request->handle;
    // The load is asynchronous only from outside a task: the request is packed into the job and
    // the handle returns at once. If queuing fails, the load is not tried synchronously; the
    // handle is released and -1 returned.
    if (asyncFlag && !inTask) {
        const bool queued = QueueHandleASyncJob(handle, loadJob, [&](void* buffer, int* offset) {
            return PackGraphLoadRequest(buffer, offset, request);
        });
        if (queued) return handle;
    } else if (LoadGraphBody(request, inTask) == 0) {
        return handle;
    }
    // Only a handle made by this call is released; a rebuilt graph keeps its handle.
    if (!request->rebuild) SubHandle(handle);
    return -1;
}

int CreateGraphFromImageBody(const SetupGraphParam* param, int rebuild, int handle, BaseImage* image,
                             BaseImage* alphaImage, int textureFlag, int inTask) {
    (void)textureFlag;  // every graph of this system is made the same way with or without it
    SetupGraphParam local = *param;
    BaseImage keyed{};
    // The colour key turns into alpha only for new graphs with a transparent colour in use. The
    // converted copy then stands in for the image and is released at the end.
    const bool toAlpha = local.transColorToAlpha && !local.noTransColor && !rebuild;
    if (toAlpha) {
        if (ConvertTransColorToAlpha(image, static_cast<uint32_t>(local.transColor), &keyed) != 0) return -1;
        image = &keyed;
    }
    SetColorDataUnusedMask(&image->format);
    if (alphaImage != nullptr) SetColorDataUnusedMask(&alphaImage->format);

    int result = 0;
    // A rebuild uploads into the existing graph, so the image must match the graph's original
    // size, and an alpha image must match the image.
    if (rebuild) {
        const GraphData* graph = GetGraphData(handle, 1);
        if (graph == nullptr || graph->orig == nullptr || graph->orig->width != image->width ||
            graph->orig->height != image->height ||
            (alphaImage != nullptr && (alphaImage->width != image->width || alphaImage->height != image->height)))
            result = -1;
    } else {
        // A size mismatch only sets -1 here; the set-up and upload below are then skipped.
        if (alphaImage != nullptr && (alphaImage->width != image->width || alphaImage->height != image->height))
            result = -1;
        const int alphaFlag = image->format.alphaWidth != 0 || alphaImage != nullptr ? 1 : 0;
        // Six images in one make a cube map.
        local.cubeMap = image->imageCount == 6 ? 1 : 0;
        local.channelNum = image->format.channelCount;
        local.channelBitDepth = image->format.channelBits;
        local.floatType = image->format.floatFlag;
        // The top-left pixel's colour overrides the transparent colour from the settings.
        if (local.leftUpTransColor) local.transColor = static_cast<int32_t>(GetTopLeftTransColor(image));
        // Palette textures are a device matter; software graphs take every image as colour.
        const int colorKey = GraphicsSys.hardware == 1 && paletteImage(image, alphaImage) ? 1 : 0;
        // Images without mip levels count as one.
        const int mips = image->mipCount > 0 ? image->mipCount : 1;
        if (result == 0)
            result = SetupGraphHandle(&local, handle, image->width, image->height, alphaFlag, colorKey, 8,
                                      image->format.formatCode, mips, inTask);
    }
    if (result == 0) {
        const ImageRect rect{0, 0, image->width, image->height};
        result = BltBaseImageToGraph(&rect, 0, 0, handle, image, alphaImage, 1, 1);
    }
    if (toAlpha) ReleaseBaseImage(&keyed);
    return result;
}

int CreateGraphFromBaseImage(BaseImage* image, BaseImage* alphaImage, int textureFlag, int asyncFlag) {
    // The caller's images go straight into the request, so LoadGraphBody neither decodes nor
    // releases them. The return is the new handle or -1.
    if (image == nullptr) return -1;
    GraphLoadRequest request;
    InitGraphLoadRequest(&request);
    request.image = image;
    request.alphaImage = alphaImage;
    request.textureFlag = textureFlag;
    return LoadGraphRequest(&request, asyncFlag, 0);
}

}  // namespace ZaDod
