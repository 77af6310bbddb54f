// A minimal Qt GL window to measure the game's window against on the same machine: each frame draws one textured
// quad of the game frame's size over the window, the least a window showing the game could do. Frames follow the
// swap (frameSwapped -> update), so its rate is what the platform allows a window that does almost nothing.
//
// gl_window_probe [--frames N] [--fullscreen]: shows N frames (default 600) and quits.

#include <QGuiApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QScreen>
#include <QSurfaceFormat>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 768; // px, the game area
constexpr int kHeight = 672; // px

class ProbeWindow final : public QOpenGLWindow, private QOpenGLFunctions
{
public:
    explicit ProbeWindow(int frames)
        : m_frames(frames)
    {
        connect(this, &QOpenGLWindow::frameSwapped, this, [this] {
            if (m_shown == 0) {
                // The wall clock, so the measuring script can take the start-up from the moment it launched us.
                const double now
                    = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
                std::printf("[PROBE] first frame presented at %.6f\n", now);
                std::fflush(stdout);
            }
            if (++m_shown >= m_frames)
                QGuiApplication::exit(0); // quit() would close the window under a pending expose
            else
                update();
        });
    }

protected:
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        const char* vertex
            = "#version 100\nattribute vec2 a_position;\nvarying vec2 v_uv;\n"
              "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
        const char* fragment
            = "#version 100\nprecision mediump float;\nuniform sampler2D u_texture;\nvarying vec2 v_uv;\n"
              "void main() { gl_FragColor = vec4(texture2D(u_texture, v_uv).rgb, 1.0); }\n";
        m_program = glCreateProgram();
        const std::pair<GLenum, const char*> stages[]
            = { { GL_VERTEX_SHADER, vertex }, { GL_FRAGMENT_SHADER, fragment } };
        for (const auto& [stage, text] : stages) {
            const char* source = text;
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
        }
        glBindAttribLocation(m_program, 0, "a_position");
        glLinkProgram(m_program);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            pixels[i + 2] = static_cast<unsigned char>(i % 251);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const GLfloat quad[] = { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };
        glGenBuffers(1, &m_quad);
        glBindBuffer(GL_ARRAY_BUFFER, m_quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    }

    void paintGL() override
    {
        const qreal ratio = devicePixelRatio();
        glViewport(0, 0, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
        glUseProgram(m_program);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glBindBuffer(GL_ARRAY_BUFFER, m_quad);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (m_shown == 0 && !m_reported) {
            m_reported = true;
            std::printf("[PROBE] first frame drawn\n");
            std::fflush(stdout);
        }
    }

private:
    int m_frames;
    int m_shown = 0;
    bool m_reported = false;
    GLuint m_program = 0;
    GLuint m_texture = 0;
    GLuint m_quad = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    bool fullscreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::max(1, std::stoi(argv[++i]));
        else if (std::strcmp(argv[i], "--fullscreen") == 0)
            fullscreen = true;
        else {
            std::fprintf(stderr, "usage: gl_window_probe [--frames N] [--fullscreen]\n");
            return 2;
        }
    }
    QSurfaceFormat format;
    format.setSwapInterval(1);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    ProbeWindow window(frames);
    window.resize(kWidth, kHeight);
    if (fullscreen)
        window.showFullScreen();
    else
        window.show();
    return QGuiApplication::exec();
}
