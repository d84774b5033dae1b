// The picture drawn by the graphics card: the front picture goes up as a texture once per shown frame
// and is drawn scaled, nearest-neighbour, with its aspect kept on black, so that a large screen costs
// the processor no more than a small one. Chosen only when the desktop gives a context that a graphics
// card renders: a software renderer scales slower than our own loop and is left alone, as is a desktop
// with no context at all, and the offscreen platform.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QString>
#include <QTimer>

#include "host/platform/platform_internal.h"

namespace {

bool SoftwareAllowed = false;

bool IsSoftwareRenderer(const QString& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software", "SVGA3D"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

// What the desktop offers: whether a context can be made, and whether a software renderer draws it.
struct DesktopGl {
    bool Context = false;
    bool Software = false;
};

DesktopGl ProbeGpu() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return {};
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    DesktopGl gpu;
    gpu.Context = renderer != nullptr;
    gpu.Software = !renderer || IsSoftwareRenderer(QString::fromLatin1(renderer));
    context.doneCurrent();
    return gpu;
}

// Looked at once.
const DesktopGl& DesktopGpu() {
    static const DesktopGl gpu = ProbeGpu();
    return gpu;
}

constexpr const char* kVertexShader = R"(
attribute vec2 position;
varying vec2 at;
void main() {
    at = vec2((position.x + 1.0) * 0.5, (1.0 - position.y) * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
})";

// The texture holds the screen's 32-bit pixels as they lie in memory (blue, green, red, unused).
constexpr const char* kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D picture;
varying vec2 at;
void main() {
    gl_FragColor = vec4(texture2D(picture, at).bgr, 1.0);
})";

constexpr GLfloat kCorners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

class GlPicture : public QOpenGLWidget, protected QOpenGLFunctions {
  public:
    explicit GlPicture(PlatformPictureWidget* owner) : QOpenGLWidget(owner), Owner(owner) {
        setFocusPolicy(Qt::NoFocus);
    }
    ~GlPicture() override {
        makeCurrent();
        if (Texture) glDeleteTextures(1, &Texture);
        delete Program;
        doneCurrent();
    }

  protected:
    void initializeGL() override {
        initializeOpenGLFunctions();
        Program = new QOpenGLShaderProgram;
        Program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
        Program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
        Program->bindAttributeLocation("position", 0);
        Ready = Program->link();
        // A context that cannot build the program: the processor draws the picture after all.
        if (!Ready) QTimer::singleShot(0, Owner, [owner = Owner] { owner->DrawOnProcessor(); });
        glGenTextures(1, &Texture);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    void paintGL() override {
        Owner->SendPaintMessage();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const QRect target = Owner->PictureRect();
        if (!Ready || target.isEmpty()) return;
        const QSize size = PlatformFrontPicture.size();
        Pixels.resize(static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()));
        // The colours of the processor's path, one texel per pixel.
        Owner->ScaleFrontPicture(reinterpret_cast<uchar*>(Pixels.data()), size.width() * 4, size,
                                 QImage::Format_RGB32);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (size != TextureSize) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         Pixels.data());
            TextureSize = size;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            Pixels.data());
        }
        const qreal ratio = devicePixelRatioF();
        glViewport(qRound(target.left() * ratio), qRound((height() - target.bottom() - 1) * ratio),
                   qRound(target.width() * ratio), qRound(target.height() * ratio));
        Program->bind();
        Program->setUniformValue("picture", 0);
        glActiveTexture(GL_TEXTURE0);
        Program->enableAttributeArray(0);
        Program->setAttributeArray(0, GL_FLOAT, kCorners, 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        Program->disableAttributeArray(0);
        Program->release();
    }

  private:
    PlatformPictureWidget* Owner;
    QOpenGLShaderProgram* Program = nullptr;
    GLuint Texture = 0;
    QSize TextureSize;
    bool Ready = false;
    std::vector<uint32_t> Pixels;
};

} // namespace

void PlatformGlAllowSoftware(bool allowed) {
    SoftwareAllowed = allowed;
}

QWidget* PlatformGlPictureCreate(PlatformPictureWidget* owner) {
    const DesktopGl& gpu = DesktopGpu();
    if (!gpu.Context || (gpu.Software && !SoftwareAllowed)) return nullptr;
    auto* picture = new GlPicture(owner);
    picture->setGeometry(owner->rect());
    return picture;
}
