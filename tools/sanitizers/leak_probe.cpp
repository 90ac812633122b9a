// Leaks on purpose, through the calls whose libraries lsan.supp speaks of, so
// a test can check that the suppressions hide only those libraries' own
// blocks and never a leak of ours made through them.
//   salvora-leak-probe glib       a block of glib's allocator that we drop
//   salvora-leak-probe firebird   a block we drop inside a callback the
//                                 Firebird client runs (its frames below ours)
//   salvora-leak-probe multimedia a block we drop in a slot that Qt
//                                 Multimedia's video sink drives (its frames
//                                 below ours)
//   salvora-leak-probe none       nothing: the suppressions alone stay silent
#include <ibase.h>
#include <glib.h>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void *volatile sink = nullptr;

// Not inlined, so its name is on the leak's stack.
__attribute__((noinline)) void salvoraProbeDropsGlibBlock()
{
    sink = g_malloc0(4096);
    sink = nullptr;
}

__attribute__((noinline)) int salvoraProbeShutdownCallback(const int, const int, void *)
{
    sink = std::malloc(4096);
    std::memset(sink, 1, 4096);
    sink = nullptr;
    return 0;
}

// A slot of ours on the video sink's frame signal, as a preview's would be.
__attribute__((noinline)) void salvoraProbeFrameSlot(const QVideoFrame &)
{
    sink = std::malloc(4096);
    std::memset(sink, 2, 4096);
    sink = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "none";
    if (std::strcmp(mode, "glib") == 0) {
        salvoraProbeDropsGlibBlock();
    } else if (std::strcmp(mode, "firebird") == 0) {
        ISC_STATUS status[20] = {};
        if (fb_shutdown_callback(status, salvoraProbeShutdownCallback, fb_shut_preproviders, nullptr) != 0) {
            std::fprintf(stderr, "cannot register the callback\n");
            return 2;
        }
        fb_shutdown(0, fb_shutrsn_app_stopped);
    } else if (std::strcmp(mode, "multimedia") == 0) {
        QVideoSink videoSink;
        QObject::connect(&videoSink, &QVideoSink::videoFrameChanged, &videoSink,
                         [](const QVideoFrame &frame) { salvoraProbeFrameSlot(frame); });
        videoSink.setVideoFrame(QVideoFrame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_RGBX8888)));
    } else if (std::strcmp(mode, "none") != 0) {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    std::puts("probe ran");
    return 0;
}
