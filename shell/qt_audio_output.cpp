#include "shell/qt_audio_output.h"

#include "platform/audio/audio_graph.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zb {

namespace {

constexpr qint64 FRAME_BYTES = AudioGraph::CHANNELS * qint64(sizeof(float));
constexpr double BUFFER_SECONDS = 0.04;
constexpr int FEED_INTERVAL_MS = 5;
// After a failed attempt the next one waits this long, doubling up to the most: a sound server that hangs each
// attempt for half a minute is then not asked again at every sound.
constexpr double FIRST_RETRY_DELAY_S = 1;
constexpr double MOST_RETRY_DELAY_S = 32;
// How long closing waits for an attempt the sound server holds up before the program leaves without it.
constexpr int CLOSE_WAIT_MS = 500;

// What the audio thread owns and does. Shared with the queued calls, so a thread the sound server holds past the
// output's end still has it to return to.
struct SoundWorker
{
    explicit SoundWorker(AudioGraph& played)
        : graph(played)
    {
    }

    // Asks for the device and opens it: calls into the sound server that may take as long as it likes, which is
    // why they run here and never on the GUI thread.
    void attempt()
    {
        std::string reason;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (abandoned)
            return;
        if (device.isNull()) {
            reason = "no audio output device (is a sound server running?)";
        } else {
            QAudioFormat format;
            format.setSampleRate(graph.sampleRate());
            format.setChannelCount(AudioGraph::CHANNELS);
            format.setSampleFormat(QAudioFormat::Float);
            if (!device.isFormatSupported(format))
                reason = "the audio device does not take 48 kHz float stereo";
            else if (!abandoned)
                reason = openSink(device, format);
        }
        {
            const std::lock_guard<std::mutex> hold(lock);
            lastFailure = reason;
        }
        if (reason.empty())
            running = true;
        else
            ++failures;
        attempting = false;
    }

    // The sink is fed by pushing from a timer on this thread rather than pulled through a QIODevice: the
    // rendering then happens at a known place, in chunks no larger than the sink has room for, into a buffer
    // allocated once, and a back end that asks for data in odd ways cannot stall it.
    std::string openSink(const QAudioDevice& device, const QAudioFormat& format)
    {
        sink = std::make_unique<QAudioSink>(device, format);
        // The buffer size only takes effect when set before start.
        sink->setBufferSize(static_cast<qsizetype>(BUFFER_SECONDS * graph.sampleRate()) * FRAME_BYTES);
        push = sink->start();
        if (!push || sink->error() != QAudio::NoError || abandoned) {
            const int code = static_cast<int>(sink->error());
            closeSink();
            return "the audio sink did not start (error " + std::to_string(code) + ")";
        }
        // Room for the whole buffer, allocated once: feeding never allocates.
        scratch.assign(
            static_cast<std::size_t>(std::max<qsizetype>(sink->bufferSize(), 1 << 16)) / sizeof(float), 0.0f);
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this] { feed(); });
        feed();
        timer->start(FEED_INTERVAL_MS);
        return {};
    }

    void feed()
    {
        if (!sink || !push || abandoned)
            return;
        const qint64 capacity = qint64(scratch.size() * sizeof(float));
        const qint64 frames = std::min<qint64>(sink->bytesFree(), capacity) / FRAME_BYTES;
        if (frames <= 0)
            return;
        graph.render(scratch.data(), static_cast<std::size_t>(frames));
        push->write(reinterpret_cast<const char*>(scratch.data()), frames * FRAME_BYTES);
    }

    void closeSink()
    {
        timer.reset();
        if (sink)
            sink->stop();
        sink.reset();
        push = nullptr;
    }

    AudioGraph& graph; // not touched once abandoned: the graph may be gone
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<QTimer> timer;
    QIODevice* push = nullptr; // owned by sink
    std::vector<float> scratch; // one buffer of rendered frames

    std::atomic<bool> attempting { false };
    std::atomic<bool> running { false };
    std::atomic<bool> abandoned { false }; // the output is gone
    std::atomic<int> failures { 0 };
    std::mutex lock;
    std::string lastFailure; // under lock
};

class QtAudioOutput final : public AudioOutput
{
public:
    explicit QtAudioOutput(AudioGraph& graph)
        : m_worker(std::make_shared<SoundWorker>(graph))
        , m_thread(std::make_unique<QThread>())
    {
        m_thread->setObjectName("zb-audio");
    }

    ~QtAudioOutput() override
    {
        if (!m_thread->isRunning())
            return;
        m_worker->abandoned = true;
        QMetaObject::invokeMethod(
            m_context.get(), [worker = m_worker] { worker->closeSink(); }, Qt::QueuedConnection);
        m_thread->quit();
        if (m_thread->wait(QDeadlineTimer(CLOSE_WAIT_MS))) {
            m_context.reset();
            return;
        }
        // Still held in the sound server's call: waiting could take half a minute. The thread goes with the
        // process; what it returns to (the worker, its event target) stays alive for it.
        std::fprintf(stderr, "[AUDIO] the sound server has not answered; leaving without it\n");
        (void)m_thread.release();
        (void)m_context.release();
    }

    // Never waits for the sound server: the first call starts an attempt on the audio thread and answers false;
    // the game stays silent until a later call finds the output running.
    bool start(std::string* error) override
    {
        if (m_worker->running)
            return true;
        if (m_worker->attempting) {
            if (error)
                *error = "the sound server has not answered yet";
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_worker->failures > m_failuresSeen) {
            m_failuresSeen = m_worker->failures;
            m_nextAttempt = now
                + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(m_retryDelayS));
            m_retryDelayS = std::min(m_retryDelayS * 2, MOST_RETRY_DELAY_S);
            std::string reason;
            {
                const std::lock_guard<std::mutex> hold(m_worker->lock);
                reason = m_worker->lastFailure;
            }
            return fail(error, reason);
        }
        if (now < m_nextAttempt) {
            if (error)
                *error = "waiting to ask the sound server again";
            return false;
        }
        if (!m_thread->isRunning()) {
            m_context = std::make_unique<QObject>();
            m_context->moveToThread(m_thread.get());
            m_thread->start(QThread::TimeCriticalPriority);
        }
        m_worker->attempting = true;
        QMetaObject::invokeMethod(
            m_context.get(), [worker = m_worker] { worker->attempt(); }, Qt::QueuedConnection);
        if (error)
            *error = "the sound server has not answered yet";
        return false;
    }

    bool running() const override { return m_worker->running; }
    bool starting() const override { return m_worker->attempting; }

private:
    bool fail(std::string* error, const std::string& message)
    {
        if (!m_failureLogged)
            std::fprintf(stderr, "[AUDIO] %s\n", message.c_str());
        m_failureLogged = true;
        if (error)
            *error = message;
        return false;
    }

    std::shared_ptr<SoundWorker> m_worker;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: the target of the calls made there
    int m_failuresSeen = 0;
    double m_retryDelayS = FIRST_RETRY_DELAY_S;
    std::chrono::steady_clock::time_point m_nextAttempt {};
    bool m_failureLogged = false;
};

} // namespace

std::unique_ptr<AudioOutput> createQtAudioOutput(AudioGraph& graph)
{
    return std::make_unique<QtAudioOutput>(graph);
}

} // namespace zb
