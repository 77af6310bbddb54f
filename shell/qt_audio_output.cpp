#include "shell/qt_audio_output.h"

#include "platform/audio/audio_graph.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace zb {

namespace {

constexpr qint64 FRAME_BYTES = AudioGraph::CHANNELS * qint64(sizeof(float));
constexpr double BUFFER_SECONDS = 0.04;
constexpr int FEED_INTERVAL_MS = 5;

class QtAudioOutput final : public AudioOutput
{
public:
    explicit QtAudioOutput(AudioGraph& graph)
        : m_graph(graph)
    {
        m_thread.setObjectName("zb-audio");
    }

    ~QtAudioOutput() override
    {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(
                m_context.get(), [this] { closeSink(); }, Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
    }

    bool start(std::string* error) override
    {
        if (m_running)
            return true;
        // Asking for the devices first keeps a retry cheap on a machine with none.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return fail(error, "no audio output device (is a sound server running?)");
        QAudioFormat format;
        format.setSampleRate(m_graph.sampleRate());
        format.setChannelCount(AudioGraph::CHANNELS);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return fail(error, "the audio device does not take 48 kHz float stereo");

        if (!m_thread.isRunning()) {
            m_context = std::make_unique<QObject>();
            m_context->moveToThread(&m_thread);
            m_thread.start(QThread::TimeCriticalPriority);
        }
        std::string reason;
        QMetaObject::invokeMethod(
            m_context.get(), [&] { reason = openSink(device, format); }, Qt::BlockingQueuedConnection);
        if (!reason.empty())
            return fail(error, reason);
        m_running = true;
        return true;
    }

    bool running() const override { return m_running; }

private:
    // On the audio thread, which owns the sink, its device and the feeding timer from here on.
    //
    // The sink is fed by pushing from a timer on this thread rather than pulled through a QIODevice: the
    // rendering then happens at a known place, in chunks no larger than the sink has room for, into a buffer
    // allocated once, and a back end that asks for data in odd ways cannot stall it.
    std::string openSink(const QAudioDevice& device, const QAudioFormat& format)
    {
        m_sink = std::make_unique<QAudioSink>(device, format);
        // The buffer size only takes effect when set before start.
        m_sink->setBufferSize(static_cast<qsizetype>(BUFFER_SECONDS * m_graph.sampleRate()) * FRAME_BYTES);
        m_push = m_sink->start();
        if (!m_push || m_sink->error() != QAudio::NoError) {
            const int code = static_cast<int>(m_sink->error());
            closeSink();
            return "the audio sink did not start (error " + std::to_string(code) + ")";
        }
        // Room for the whole buffer, allocated once: feeding never allocates.
        m_scratch.assign(
            static_cast<std::size_t>(std::max<qsizetype>(m_sink->bufferSize(), 1 << 16)) / sizeof(float), 0.0f);
        m_timer = std::make_unique<QTimer>();
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { feed(); });
        feed();
        m_timer->start(FEED_INTERVAL_MS);
        return {};
    }

    void feed()
    {
        if (!m_sink || !m_push)
            return;
        const qint64 capacity = qint64(m_scratch.size() * sizeof(float));
        const qint64 frames = std::min<qint64>(m_sink->bytesFree(), capacity) / FRAME_BYTES;
        if (frames <= 0)
            return;
        m_graph.render(m_scratch.data(), static_cast<std::size_t>(frames));
        m_push->write(reinterpret_cast<const char*>(m_scratch.data()), frames * FRAME_BYTES);
    }

    void closeSink()
    {
        m_timer.reset();
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_push = nullptr;
    }

    bool fail(std::string* error, const std::string& message)
    {
        if (!m_failureLogged)
            std::fprintf(stderr, "[AUDIO] %s\n", message.c_str());
        m_failureLogged = true;
        if (error)
            *error = message;
        return false;
    }

    AudioGraph& m_graph;
    QThread m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: the target of the calls made there
    std::unique_ptr<QAudioSink> m_sink; // audio thread
    std::unique_ptr<QTimer> m_timer; // audio thread
    QIODevice* m_push = nullptr; // owned by m_sink
    std::vector<float> m_scratch; // audio thread: one buffer of rendered frames
    bool m_running = false;
    bool m_failureLogged = false;
};

} // namespace

std::unique_ptr<AudioOutput> createQtAudioOutput(AudioGraph& graph)
{
    return std::make_unique<QtAudioOutput>(graph);
}

} // namespace zb
