// Graphs in software mode: creation, loading, derived and divided graphs, fills,
// kept sources and the rebuild.
#include <array>
#include <cstdio>
#include <vector>

#include "media/base/handle.h"
#include "media/graphics/graph_settings.h"
#include "tests/media/graphics/graph_testing.h"

using namespace ZaDod;
using namespace graphtest;
using halvorine_test::LogCapture;

namespace {

using SoftGraph = GraphFixture;

// The graph's w×h window is compared with the 4-wide kPicture, offset by (dx,dy). The picture
// index is therefore (y+dy)*4+x+dx, and packedFor turns each expected colour into the graph's own
// pixel format.
void expectPicture(int handle, int dx = 0, int dy = 0, int w = 4, int h = 2) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = kPicture[(y + dy) * 4 + x + dx];
            EXPECT_EQ(graphPixel(handle, x, y), packedFor(handle, c.r, c.g, c.b)) << x << "," << y;
        }
}

}  // namespace

TEST_F(SoftGraph, MakeGraphFormatCodes) {
    ASSERT_EQ(InitializeGraphics(), 0);
    const int plain = MakeGraph(8, 4);
    ASSERT_NE(plain, -1);
    // In 16-bit colour, a plain graph gets format 49 and one with an alpha channel gets 50.
    EXPECT_EQ(GetGraphData(plain)->orig->pixelFormatIndex, 49);
    GraphCreateSettingsData.words.alphaChannel = 1;
    const int alpha = MakeGraph(8, 4);
    EXPECT_EQ(GetGraphData(alpha)->orig->pixelFormatIndex, 50);
    // A zero or negative size is refused and leaves no graph, so only two graphs are live.
    EXPECT_EQ(MakeGraph(0, 4), -1);
    EXPECT_EQ(MakeGraph(4, -1), -1);
    EXPECT_EQ(liveGraphs(), 2);
    TerminateGraphics();

    // The creation settings outlive the terminate and re-initialize cycle, so alpha is still on.
    // In 32-bit colour, alpha gives format 52 and plain gives 51.
    GraphicsSys.colorBits = 32;
    ASSERT_EQ(InitializeGraphics(), 0);
    EXPECT_EQ(GetGraphData(MakeGraph(2, 2))->orig->pixelFormatIndex, 52);
    GraphCreateSettingsData.words.alphaChannel = 0;
    EXPECT_EQ(GetGraphData(MakeGraph(2, 2))->orig->pixelFormatIndex, 51);
    // Alpha needs a device: the refusal says so in the log, a plain drawable graph is made.
    const std::u16string refusal = u"ソフトウエアレンダリングモードではアルファチャンネル付きの描画可能グラフィックは作成できません";
    LogCapture log;
    // A plain drawable graph is made without logging the refusal. With alpha requested, the call
    // returns -1 and logs the message with the size appended.
    EXPECT_NE(MakeDrawableGraph(2, 2, 0), -1);
    EXPECT_FALSE(LogCapture::contains(refusal));
    EXPECT_EQ(MakeDrawableGraph(2, 2, 1), -1);
    EXPECT_TRUE(LogCapture::contains(refusal + u" Size:2x2"));
}

TEST_F(SoftGraph, LoadsFilesInScreenFormat) {
    REQUIRE_MAGICK();
    const std::string png = writePicture("pic.png");
    const std::string bmp = writePicture("pic.bmp", "-type TrueColor");
    const std::string dds = writePicture("pic.dds", "-define dds:compression=none");
    ASSERT_EQ(InitializeGraphics(), 0);
    // PNG, true-colour BMP and uncompressed DDS all decode to the same picture and are ready at
    // once, because no async loading is on.
    for (const std::string& file : {png, bmp, dds}) {
        const int handle = LoadGraph(file.c_str());
        ASSERT_NE(handle, -1) << file;
        expectPicture(handle);
        EXPECT_TRUE(CheckGraphHandleReady(handle));
    }
    // The graph's software image keys on the packed transparent colour, which the
    // file's magenta pixel now holds.
    const int handle = LoadGraph(bmp.c_str());
    const GraphData* graph = GetGraphData(handle);
    EXPECT_EQ(graph->image.base->transColor, graphPixel(handle, 0, 0));
    EXPECT_EQ(graph->orig->transColor, 0xFF00FFu);
}

TEST_F(SoftGraph, AlphaFilesUnlessSwitchedOff) {
    REQUIRE_MAGICK();
    const std::string png = writePicture("pair.png");
    // A grey file written beside the picture under the _a name makes the load request an alpha
    // channel, which shows as format 50.
    writeGrey("pair_a.png", 128);
    ASSERT_EQ(InitializeGraphics(), 0);
    const int paired = LoadGraph(png.c_str());
    ASSERT_NE(paired, -1);
    EXPECT_EQ(GetGraphData(paired)->orig->request.alphaChannel, 1);
    EXPECT_EQ(GetGraphData(paired)->orig->pixelFormatIndex, 50);
    // Once the noAlphaFile setting is on, the same load ignores that grey file.
    GraphCreateSettingsData.words.noAlphaFile = 1;
    const int single = LoadGraph(png.c_str());
    EXPECT_EQ(GetGraphData(single)->orig->request.alphaChannel, 0);
}

TEST_F(SoftGraph, MissingAndBrokenFiles) {
    ASSERT_EQ(InitializeGraphics(), 0);
    const std::string missing = scratchDir() + "/nothing_here.png";
    EXPECT_EQ(LoadGraph(missing.c_str()), -1);
    // A missing file fails with a log line naming the path and leaves no graph.
    EXPECT_TRUE(LogCapture::contains(u"画像ファイル " + wide(missing) + u" がありません"));
    EXPECT_EQ(liveGraphs(), 0);

    const std::string text = scratchDir() + "/notes.png";
    FILE* f = std::fopen(text.c_str(), "wb");
    std::fputs("neither a picture nor a movie", f);
    std::fclose(f);
    // A file holding plain text fails with the load error log and likewise leaves no graph.
    EXPECT_EQ(LoadGraph(text.c_str()), -1);
    EXPECT_TRUE(LogCapture::contains(u"Image File Load Error : " + wide(text)));
    EXPECT_EQ(liveGraphs(), 0);
}

TEST_F(SoftGraph, DerivedGraphsShareTheOriginal) {
    REQUIRE_MAGICK();
    const std::string png = writePicture("derive.png");
    ASSERT_EQ(InitializeGraphics(), 0);
    const int source = LoadGraph(png.c_str());
    // An x of 4 starts at the picture's width and is refused, and a zero width is refused too.
    EXPECT_EQ(CreatePartGraph(source, 4, 0, 1, 1), -1);
    EXPECT_EQ(CreatePartGraph(source, 0, 0, 0, 1), -1);
    // The oversized 8×8 area is clipped to what remains from (1,1) in the 4×2 picture, which is
    // 3×1.
    const int part = CreatePartGraph(source, 1, 1, 8, 8);
    ASSERT_NE(part, -1);
    EXPECT_EQ(GetGraphData(part)->area.width, 3);
    EXPECT_EQ(GetGraphData(part)->area.height, 1);
    expectPicture(part, 1, 1, 3, 1);
    // Offsets add up: (1,0) inside the part is (2,1) in the picture.
    const int inner = CreatePartGraph(part, 1, 0, 2, 1);
    expectPicture(inner, 2, 1, 2, 1);
    GraphOrigData* orig = GetGraphData(source)->orig;
    // The source, the part and the inner graph all share one original, hence the count of 3.
    EXPECT_EQ(orig->refCount, 3);
    EXPECT_EQ(GetGraphData(inner)->reload, GetGraphData(source)->reload);
    SubHandle(source);
    SubHandle(part);
    // After the two deletions only the inner graph still holds the original, and its pixels still
    // read correctly.
    EXPECT_EQ(orig->refCount, 1);
    expectPicture(inner, 2, 1, 2, 1);
    SubHandle(inner);
    EXPECT_EQ(liveGraphs(), 0);
}

TEST_F(SoftGraph, DividedLoads) {
    REQUIRE_MAGICK();
    const std::string png = writePicture("div.png");
    ASSERT_EQ(InitializeGraphics(), 0);
    const std::u16string name = wide(png);
    int handles[5];
    // Five 1×1 cells are cut from a 3-wide, 2-high grid. A cell at column c and row r takes
    // picture pixel r*4+c, which gives the order 0, 1, 2, 4, 5.
    ASSERT_EQ(LoadDivGraphFromSource(name.c_str(), nullptr, 0, 5, 3, 2, 1, 1, handles, 0, 0), 0);
    EXPECT_EQ(liveGraphs(), 5);  // the whole-image graph is gone
    const int order[5] = {0, 1, 2, 4, 5};
    for (int i = 0; i < 5; ++i) {
        const Rgb& c = kPicture[order[i]];
        EXPECT_EQ(graphPixel(handles[i], 0, 0), packedFor(handles[i], c.r, c.g, c.b)) << i;
        EXPECT_EQ(GetGraphData(handles[i])->reload, GetGraphData(handles[0])->reload);
    }
    // All five cells share one reload record.
    EXPECT_EQ(GetGraphData(handles[0])->reload->refCount, 5);

    GraphLoadRequest request;
    InitGraphLoadRequest(&request);
    request.fileName = name.c_str();
    request.count = 3;
    request.xCount = 3;
    request.yCount = 1;
    request.width = request.height = 1;
    request.widthf = request.heightf = 1.0f;
    // The same handles array is reused, so these three loads overwrite its first entries.
    request.handles = handles;
    request.mirror = 1;
    ASSERT_EQ(LoadDivGraphRequest(&request, 0, 0), 0);
    // The picture is mirrored as it loads, and its columns are taken right to left.
    for (int i = 0; i < 3; ++i) {
        const Rgb& c = kPicture[1 + i];
        EXPECT_EQ(graphPixel(handles[i], 0, 0), packedFor(handles[i], c.r, c.g, c.b)) << i;
    }
    const int single = LoadGraph(png.c_str());
    // A separate load of the same file gets its own reload record rather than the divided set's.
    EXPECT_NE(GetGraphData(single)->reload, GetGraphData(handles[0])->reload);

    const int before = liveGraphs();
    EXPECT_EQ(LoadDivGraphFromSource(u"/no/such/file.png", nullptr, 0, 2, 2, 1, 1, 1, handles, 0, 0), -1);
    // A failed load writes -1 into the handles it was given.
    EXPECT_EQ(handles[0], -1);
    // Two 3×3 cells need more than the 4×2 picture holds, so the load is refused and nothing is
    // left behind.
    EXPECT_EQ(LoadDivGraphFromSource(name.c_str(), nullptr, 0, 2, 2, 1, 3, 3, handles, 1, 0), -1);
    EXPECT_EQ(liveGraphs(), before);
    // A count of 0 is refused.
    EXPECT_EQ(LoadDivGraphFromSource(name.c_str(), nullptr, 0, 0, 2, 1, 1, 1, handles, 0, 0), -1);
}

TEST_F(SoftGraph, FillAndWhiteGraph) {
    ASSERT_EQ(InitializeGraphics(), 0);
    const int white = GetWhiteGraph();
    ASSERT_NE(white, -1);
    // The white graph is kept after it is made, so a second call returns the same handle.
    EXPECT_EQ(GetWhiteGraph(), white);
    const GraphData* graph = GetGraphData(white);
    EXPECT_EQ(graph->area.width, 8);
    EXPECT_EQ(graph->area.height, 8);
    EXPECT_EQ(graph->restore, 1);
    EXPECT_EQ(graph->orig->request.alphaChannel, 1);
    EXPECT_EQ(graphPixel(white, 7, 7) & 0xFFFF, 0xFFFFu);  // 16-bit white, its alpha kept beside it
    // The white graph is marked for deletion, and once it is deleted the next call builds a new
    // handle.
    DeleteMarkedGraphs();
    EXPECT_EQ(GetGraphData(white), nullptr);
    const int again = GetWhiteGraph();
    EXPECT_NE(again, white);
    EXPECT_NE(again, -1);

    const int graph2 = MakeGraph(3, 3);
    // Out-of-range colour values are clamped, with 300 becoming 255 and -4 becoming 0.
    ASSERT_EQ(FillGraph(graph2, 300, 10, -4, 255), 0);
    EXPECT_EQ(graphPixel(graph2, 2, 2), packedFor(graph2, 255, 10, 0));
}

TEST_F(SoftGraph, ReloadRestoresFromEverySource) {
    REQUIRE_MAGICK();
    const std::string png = writePicture("reload.png");
    ASSERT_EQ(InitializeGraphics(), 0);
    const int fromFile = LoadGraph(png.c_str());
    const int sameFile = LoadGraph(png.c_str());
    FILE* f = std::fopen(png.c_str(), "rb");
    std::vector<unsigned char> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    GraphLoadRequest request;
    InitGraphLoadRequest(&request);
    request.memImage = bytes.data();
    request.memImageSize = bytes.size();
    const int fromMemory = LoadGraphRequest(&request, 0, 0);
    bytes.assign(bytes.size(), 0);  // the kept copy is the graph's own
    BaseImage image{};
    CreateXRGB8ColorBaseImage(4, 2, &image);
    for (int i = 0; i < 8; ++i) SetBaseImagePixel(&image, i % 4, i / 4, kPicture[i].r, kPicture[i].g, kPicture[i].b, 255);
    const int fromImage = CreateGraphFromBaseImage(&image, nullptr, 0, 0);
    ReleaseBaseImage(&image);
    // Each of the four sources (file, file again, memory copy and base image) is overwritten with
    // one colour, and the reload must bring the picture back from each one.
    for (int handle : {fromFile, sameFile, fromMemory, fromImage}) {
        ASSERT_NE(handle, -1);
        FillGraph(handle, 1, 2, 3, 255);
    }
    ASSERT_EQ(ReloadAllGraphs(), 0);
    for (int handle : {fromFile, sameFile, fromMemory, fromImage}) expectPicture(handle);
    EXPECT_TRUE(LogCapture::contains(u"グラフィックの復帰が完了しました"));
}

TEST_F(SoftGraph, BitmapTransferReplacesReloadData) {
    ASSERT_EQ(InitializeGraphics(), 0);
    plat::win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 2;
    // A negative height makes the DIB top-down. Its four 32-bit pixels are set to green below.
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    plat::win::HBITMAP bitmap = plat::win::CreateDIBSection(nullptr, &info, plat::win::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 4; ++i) pixels[i] = 0x0000FF00;  // green, XRGB
    PixelFormatDesc xrgb{};
    CreateXRGB8ColorData(&xrgb);

    const int graph = MakeGraph(4, 4);
    FillGraph(graph, 0, 0, 0, 255);
    // The 2×2 bitmap lands at (1,1), while (0,0) keeps the black fill.
    ASSERT_EQ(TransferBitmapToGraph(&xrgb, bitmap, nullptr, 1, nullptr, nullptr, 1, 1, graph), 0);
    EXPECT_EQ(graphPixel(graph, 1, 1), packedFor(graph, 0, 255, 0));
    EXPECT_EQ(graphPixel(graph, 0, 0), packedFor(graph, 0, 0, 0));
    const GraphReloadData* reload = GetGraphData(graph)->reload;
    ASSERT_NE(reload, nullptr);
    ASSERT_NE(reload->image, nullptr);
    // The graph's whole picture: it had no kept source, so transparent black around the bitmap.
    EXPECT_EQ(reload->image->width, 4);
    int r, g, b, a;
    GetBaseImagePixel(reload->image, 2, 2, &r, &g, &b, &a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{0, 255, 0, 255}));
    GetBaseImagePixel(reload->image, 0, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::array{r, g, b, a}), (std::array{0, 0, 0, 0}));
    // A null bitmap is refused.
    EXPECT_EQ(TransferBitmapToGraph(&xrgb, nullptr, nullptr, 1, nullptr, nullptr, 0, 0, graph), -1);

    // A kept source that can no longer be read stays as it was; the transfer itself is done.
    std::vector<unsigned char> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
    tga.resize(tga.size() + 4 * 4 * 4, 0x80);
    GraphLoadRequest request;
    InitGraphLoadRequest(&request);
    request.memImage = tga.data();
    request.memImageSize = tga.size();
    const int loaded = LoadGraphRequest(&request, 0, 0);
    ASSERT_NE(loaded, -1);
    GraphReloadData* kept = GetGraphData(loaded)->reload;
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->memImage, nullptr);
    static_cast<unsigned char*>(kept->memImage)[2] = 0xEE;  // no image kind anyone reads
    ASSERT_EQ(TransferBitmapToGraph(&xrgb, bitmap, nullptr, 1, nullptr, nullptr, 1, 1, loaded), 0);
    EXPECT_EQ(graphPixel(loaded, 1, 1) & 0xFFFF, packedFor(loaded, 0, 255, 0) & 0xFFFF);  // 16 bits, alpha beside
    // The reload record keeps its old pointer, and the log reports that the transferred image
    // could not be stored.
    EXPECT_EQ(GetGraphData(loaded)->reload, kept);
    EXPECT_TRUE(LogCapture::contains(u"転送後の画像を復帰用データに保存できませんでした"));
    plat::win::DeleteObject(bitmap);
}
