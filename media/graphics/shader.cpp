// Shader handles: loading from memory images (at once or as a loader job), the
// selection of user shaders and of the textures they sample.
#include "media/graphics/shader.h"

#include <cstring>

#include "media/base/log.h"
#include "media/base/memory.h"
#include "media/file/async_load.h"
#include "media/graphics/graph.h"
#include "media/graphics/graphics_state.h"
#include "media/graphics/hardware.h"
#include "platform/gpu/shaders/vm/interpreter.h"

namespace ZaDod {

// The current selection: pixel and vertex shader handles (0 means none) and the handles of the
// textures they sample. TerminateShaderHandle clears any entry that names a deleted shader.
ShaderSelection ShaderUse{};

namespace {

// The back end makes the object and keeps a copy of the code; the handle notes its size.
int createShader(int handle, int vertexFlag, const void* image, int size, int option, int async) {
    // The code size is noted only when the back end succeeds. GetShaderData is asked with
    // acceptLoading 1 because a handle inside a loader job still counts that job, and the strict
    // lookup would return null.
    const int result = Graphics_Hardware_Shader_Create(handle, vertexFlag, image, size, option, async);
    if (result == 0)
        if (ShaderHandleData* shader = GetShaderData(handle, 1)) shader->codeSize = size;
    return result;
}

// Reads the five parameters in the order packShaderJob wrote them. Only the image's address
// travels, so the caller's image memory must stay valid until the job runs.
int shaderJob(AsyncLoadJob* job) {
    int offset = 0;
    const int handle = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
    const int vertexFlag = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
    const void* image = reinterpret_cast<const void*>(GetASyncLoadParamInt(job->Data, &offset));
    const int size = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
    const int option = static_cast<int>(GetASyncLoadParamInt(job->Data, &offset));
    const int result = createShader(handle, vertexFlag, image, size, option, 1);
    // A failed shader goes with the end of its step, so no reader sees it loaded.
    if (result != 0)
        if (HandleEntryHeader* header = GetHandleInfo(handle)) header->DeleteRequestFlag = 1;
    // Ending the count is what lets GetShaderData(handle, 0) see the shader. The job itself always
    // answers 0; a failure shows only through the delete request.
    DecHandleASyncLoadCount(handle);
    return 0;
}

// Called twice: first with null data, so that only the offset grows and gives the job's size, then
// again to fill the job. Its order must match the reads in shaderJob.
int packShaderJob(void* data, int* offset, int handle, int vertexFlag, const void* image, int size, int option) {
    AddASyncLoadParamInt(data, offset, handle);
    AddASyncLoadParamInt(data, offset, vertexFlag);
    AddASyncLoadParamInt(data, offset, reinterpret_cast<intptr_t>(image));
    AddASyncLoadParamInt(data, offset, size);
    return AddASyncLoadParamInt(data, offset, option);
}

bool isType(int handle, int type) {
    // A negative handle is never of any type.
    return handle >= 0 && ((handle >> HANDLE_TYPE_SHIFT) & (HANDLETYPE_COUNT - 1)) == type;
}

template <typename Record>
int pointAtInline(HandleEntryHeader* record) {
    // The record's data pointer aims at the bytes right after the record, so its payload lives
    // inline with the handle entry.
    auto* r = reinterpret_cast<Record*>(record);
    r->data = r + 1;
    return 0;
}

int selectShader(int handle, int* slot, bool vertex) {
    // A handle of 0 or below deselects. A shader of the wrong kind, or one still loading, returns
    // -1 and leaves the slot as it was.
    if (handle <= 0) {
        *slot = 0;
        return 0;
    }
    const ShaderHandleData* shader = GetShaderData(handle, 0);
    if (shader == nullptr || (shader->vertexFlag == 1) != vertex) return -1;
    *slot = handle;
    return 0;
}

}  // namespace

int InitShaderHandle(HandleEntryHeader* record) { return pointAtInline<ShaderHandleData>(record); }

int TerminateShaderHandle(HandleEntryHeader* record) {
    auto* shader = reinterpret_cast<ShaderHandleData*>(record);
    Graphics_Hardware_Shader_Terminate(shader);
    // Frees the copy that KeepShaderObject stored.
    if (shader->code != nullptr) MemFree(shader->code);
    shader->code = nullptr;
    // A deleted shader is no longer selected.
    const int handle = record->Handle;
    if (ShaderUse.pixelShader == handle) ShaderUse.pixelShader = 0;
    if (ShaderUse.vertexShader == handle) ShaderUse.vertexShader = 0;
    return 0;
}

void* CopyShaderCode(const void* code, int size, int freeCode, const char* source, int line) {
    // With freeCode set, the caller's buffer is freed only after a successful copy. If the
    // allocation fails, the buffer stays with the caller.
    void* copy = MemCalloc(size_t(size), source, line);
    if (copy == nullptr) {
        LogAddTextUtf16(u"メモリの確保に失敗しました\n");
        return nullptr;
    }
    std::memcpy(copy, code, size_t(size));
    if (freeCode) MemFree(const_cast<void*>(code));
    return copy;
}

namespace {

// A user program stopped at the device's executed-instruction limit: the game sees in its
// log why a draw came out wrong (once per program, whichever thread drew).
void logShaderStop(const char* text) { LogFormatCp932("%s\n", text); }

}  // namespace

int KeepShaderObject(ShaderHandleData* shader, void* copy, int vertexFlag, void* object, bool made,
                     const char16_t* failure, const char* reason) {
    // On failure the copy is freed here, so the caller must not use it again. On success any
    // earlier code is freed and replaced, and the stop reporter is installed again.
    if (!made) {
        LogAddTextUtf16(failure);
        if (reason != nullptr && reason[0] != 0) LogFormatCp932("%s\n", reason);
        MemFree(copy);
        return -1;
    }
    if (shader->code != nullptr) MemFree(shader->code);
    shader->code = copy;
    shader->vertexFlag = vertexFlag ? 1 : 0;
    shader->deviceObject = object;
    plat::gpu::vm::setStopReporter(logShaderStop);
    return 0;
}

int InitShaderConstantBufferHandle(HandleEntryHeader* record) {
    return pointAtInline<ShaderConstantBufferData>(record);
}

int TerminateShaderConstantBufferHandle(HandleEntryHeader* record) {
    Graphics_Hardware_ShaderConstantBuffer_Terminate(reinterpret_cast<ShaderConstantBufferData*>(record));
    return 0;
}

int LoadShaderFromMemBase(int vertexFlag, const void* image, int size, int option, int asyncFlag, int inTask) {
    // Needs a valid device with a shader model above 0, and a started graphics system.
    if (!Graphics_Hardware_IsDeviceValid() || Graphics_Hardware_GetShaderModelVersion() <= 0) return -1;
    if (!GraphicsSys.started) return -1;
    const int handle = AddHandle(HANDLETYPE_SHADER, inTask, -1);
    if (handle == -1) return -1;
    // A loader job is queued only from outside a task. The handle is returned before the shader
    // exists, and a later failure deletes it. If the job cannot be allocated or queued, the handle
    // is removed and -1 is returned.
    if (asyncFlag && !inTask) {
        int size0 = 0;
        packShaderJob(nullptr, &size0, handle, vertexFlag, image, size, option);
        AsyncLoadJob* job = AllocASyncLoadData(size0);
        if (job != nullptr) {
            int offset = 0;
            packShaderJob(job->Data, &offset, handle, vertexFlag, image, size, option);
            job->ProcessFunction = shaderJob;
            if (AddHandleASyncLoadJob(handle, job) == 0) return handle;
            MemFree(job);
        }
        SubHandle(handle);
        return -1;
    }
    // inTask doubles as the back end's async flag.
    const int result = createShader(handle, vertexFlag, image, size, option, inTask);
    if (inTask) {
        // The handle counts this step: ending it is what deletes a failed shader.
        if (result != 0)
            if (HandleEntryHeader* header = GetHandleInfo(handle)) header->DeleteRequestFlag = 1;
        DecHandleASyncLoadCount(handle);
    } else if (result != 0) {
        SubHandle(handle);
    }
    return result != 0 ? -1 : handle;
}

int LoadPixelShaderFromMem(const void* image, int size) {
    // Always loads a pixel shader (vertexFlag 0) with option 0, and goes asynchronous when the
    // global flag says so.
    return LoadShaderFromMemBase(0, image, size, 0, GetUseASyncLoadFlag(), 0);
}

ShaderHandleData* GetShaderData(int handle, int acceptLoading) {
    if (!isType(handle, HANDLETYPE_SHADER)) return nullptr;
    HandleEntryHeader* header = GetHandleInfo(handle);
    // Unless acceptLoading is set, a shader with a load still counted on its handle is treated as
    // absent.
    if (header == nullptr || (!acceptLoading && HandleASyncLoadCount(header) != 0)) return nullptr;
    return reinterpret_cast<ShaderHandleData*>(header);
}

int SetUsePixelShader(int handle) { return selectShader(handle, &ShaderUse.pixelShader, false); }

int SetUseVertexShader(int handle) { return selectShader(handle, &ShaderUse.vertexShader, true); }

int SetUseTextureToShader(int slot, int handle) {
    // The slot indexes a table of 16: anything outside it is refused.
    if (slot < 0 || slot >= kShaderTextureSlots) return -1;
    // Only -1 clears a slot. Any other handle must be a fully loaded graph or shadow map, so 0 is
    // looked up like any other handle and is refused if no such handle exists.
    if (handle == -1) {
        ShaderUse.textures[slot] = 0;
        return 0;
    }
    HandleEntryHeader* header = GetHandleInfo(handle);
    const bool usable = header != nullptr && HandleASyncLoadCount(header) == 0 &&
                        (isType(handle, HANDLETYPE_GRAPH) || isType(handle, HANDLETYPE_SHADOWMAP));
    if (!usable) return -1;
    ShaderUse.textures[slot] = handle;
    return 0;
}

}  // namespace ZaDod
