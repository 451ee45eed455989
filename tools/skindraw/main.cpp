// Draws the images of the launcher's skin into a folder: plain shapes and gradients of a
// dark theme, at twice their size in the layout so they stay sharp on dense screens. Qt
// writes no GIF, so the animations' frames go to ImageMagick's convert, given as CONVERT.
//     skindraw OUTDIR CONVERT
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace {

constexpr int kDensity = 2;

const QColor kAccent(0x3B, 0x82, 0xF6);
const QColor kAccentLight(0x60, 0xA5, 0xFA);
const QColor kAccentDark(0x1D, 0x4E, 0xD8);
const QColor kSurface(0x1B, 0x22, 0x32);
const QColor kSurfaceHot(0x24, 0x2D, 0x42);
const QColor kSurfacePushed(0x16, 0x1C, 0x29);
const QColor kLine(0x2E, 0x38, 0x4D);
const QColor kDisabled(0x26, 0x2C, 0x38);

using Painter = std::function<void(QPainter&, QRectF)>;

bool save(const QString& dir, const QString& name, int w, int h, const Painter& paint) {
    QImage image(w * kDensity, h * kDensity, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kDensity, kDensity);
    paint(p, QRectF(0, 0, w, h));
    // The painter is ended before saving so that all of its drawing is finished in the image.
    p.end();
    // Drawing happens at kDensity times the layout size: the painter is scaled, so each Painter
    // works in layout units, e.g. a 320x96 button becomes a 640x192 pixel file.
    if (!image.save(dir + u'/' + name)) {
        std::fprintf(stderr, "skindraw: cannot write %s\n", qPrintable(name));
        return false;
    }
    return true;
}

void roundRect(QPainter& p, QRectF r, qreal radius, const QBrush& fill, const QColor& border) {
    // Insetting by half a unit puts the centre of the 1-unit pen half a unit inside the edge, so
    // the whole border stays within the image and none of it is clipped.
    r.adjust(0.5, 0.5, -0.5, -0.5);
    // A default, invalid QColor stands for "no border" here and in every caller.
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The closure captures its colours by value, so it still holds them after this call has returned.
Painter button(const QColor& top, const QColor& bottom, const QColor& border, qreal radius) {
    return
        [=](QPainter& p, QRectF r) { roundRect(p, r, radius, vertical(r, top, bottom), border); };
}

// Draws a 12-unit cross when close is true, otherwise a 12-unit dash, centred in the rect; an
// invalid back colour leaves the background transparent.
Painter glyph(bool close, const QColor& back, const QColor& pen) {
    return [=](QPainter& p, QRectF r) {
        if (back.isValid())
            roundRect(p, r, 6, back, QColor());
        p.setPen(QPen(pen, 1.6, Qt::SolidLine, Qt::RoundCap));
        QPointF c = r.center();
        if (close) {
            p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
            p.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
        } else {
            p.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
        }
    };
}

Painter dot(const QColor& color) {
    return [=](QPainter& p, QRectF r) {
        QRadialGradient glow(r.center(), r.width() / 2);
        QColor halo = color;
        halo.setAlpha(90);
        // Before the first stop the gradient keeps that stop's colour, so the halo is even out to
        // 55% of the radius and then fades. For an 18-unit dot it is even out to 4.95 units and
        // gone at 9.
        glow.setColorAt(0.55, halo);
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(r);
        p.setBrush(color);
        p.drawEllipse(r.center(), 4.5, 4.5);
    };
}

// A radio mark at the left of an option; the text is the control's own.
Painter radio(bool selected, const QColor& ring) {
    return [=](QPainter& p, QRectF r) {
        // The ring's centre sits 10 units from the left edge, and the remaining width is left
        // empty for the control's text.
        QPointF c(r.left() + 10, r.center().y());
        p.setPen(QPen(ring, 1.5));
        p.setBrush(kSurface);
        p.drawEllipse(c, 7, 7);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(kAccentLight);
            p.drawEllipse(c, 3.5, 3.5);
        }
    };
}

Painter tile(const QColor& fill, const QColor& border, bool marked) {
    return [=](QPainter& p, QRectF r) {
        roundRect(p, r, 6, fill, border);
        if (marked) {
            p.setPen(Qt::NoPen);
            p.setBrush(kAccentLight);
            // The selection bar is 3 units wide and is inset 10 units at the top and at the
            // bottom, so on a 51-unit tile it is 31 units tall.
            p.drawRoundedRect(QRectF(r.left() + 1, r.top() + 10, 3, r.height() - 20), 1.5, 1.5);
        }
    };
}

Painter panel(qreal radius) {
    return [=](QPainter& p, QRectF r) {
        roundRect(p, r, radius, vertical(r, QColor(0x17, 0x1D, 0x2B), QColor(0x12, 0x17, 0x22)),
                  kLine);
    };
}

void mainBackground(QPainter& p, QRectF r) {
    p.fillRect(r, vertical(r, QColor(0x0F, 0x13, 0x1C), QColor(0x0B, 0x0E, 0x15)));
    // A soft blue light from the upper left, and the title bar's lower edge.
    QRadialGradient light(QPointF(r.width() * 0.18, -120), r.width() * 0.55);
    light.setColorAt(0, QColor(0x3B, 0x82, 0xF6, 60));
    light.setColorAt(1, Qt::transparent);
    p.fillRect(r, light);
    // The title bar is 64 units tall and the bottom bar 150; both are translucent darkenings over
    // the gradient, each ending in a 1-unit kLine edge.
    p.fillRect(QRectF(0, 0, r.width(), 64), QColor(0x0B, 0x0E, 0x15, 150));
    p.fillRect(QRectF(0, 64, r.width(), 1), kLine);
    // The bottom bar that carries progress and start.
    p.fillRect(QRectF(0, r.height() - 150, r.width(), 150), QColor(0x0B, 0x0E, 0x15, 170));
    p.fillRect(QRectF(0, r.height() - 150, r.width(), 1), kLine);
}

// GIF keeps one bit of transparency: edges are blended here onto the colour of the panel the
// animation sits on, so they stay smooth; only untouched pixels stay transparent.
QImage flattenOnto(const QImage& drawn, const QColor& back) {
    // Converting to non-premultiplied ARGB32 makes qRed, qGreen and qBlue return straight colour
    // values, which the blend below needs.
    QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (a == 0)
                continue;
            auto mix = [a](int front, int behind) {
                // Example: a pixel with alpha 128 and red 255 over a red of 0x15 (21) gives
                // (255*128 + 21*127) / 255 = 138.
                return (front * a + behind * (255 - a)) / 255;
            };
            // qRgb sets the alpha to 255, so every pixel that had any coverage becomes opaque.
            line[x] = qRgb(mix(qRed(line[x]), back.red()), mix(qGreen(line[x]), back.green()),
                           mix(qBlue(line[x]), back.blue()));
        }
    }
    return image;
}

// An animation of frames each painted with the frame's index; delay in hundredths of a second.
bool saveAnimation(const QString& dir, const QString& convert, const QString& name, int size,
                   int frames, int delay,
                   const std::function<void(QPainter&, QRectF, int)>& paint) {
    const QColor behind(0x15, 0x1A, 0x27);  // the checking dialog's panel around its rows
    QDir frameDir(dir + QStringLiteral("/frames"));
    // The frames folder is emptied before use and removed again after convert has run.
    frameDir.removeRecursively();
    QDir().mkpath(frameDir.path());
    // -delay applies to the images read after it, so it must come before the frame files; -loop 0
    // makes the GIF repeat without end.
    QStringList args = {QStringLiteral("-dispose"), QStringLiteral("Background"),
                        QStringLiteral("-delay"),   QString::number(delay),
                        QStringLiteral("-loop"),    QStringLiteral("0")};
    for (int i = 0; i < frames; ++i) {
        QImage image(size * kDensity, size * kDensity, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kDensity, kDensity);
        paint(p, QRectF(0, 0, size, size), i);
        p.end();
        // Frame numbers are zero-padded to three digits (000.png, 001.png, ...).
        QString frame = frameDir.filePath(QStringLiteral("%1.png").arg(i, 3, 10, QChar(u'0')));
        if (!flattenOnto(image, behind).save(frame))
            return false;
        args << frame;
    }
    args << dir + u'/' + name;
    // QProcess::execute returns the program's exit code, or a negative value when it cannot be
    // started or crashes; both count as failure below.
    const int status = QProcess::execute(convert, args);
    frameDir.removeRecursively();
    if (status != 0) {
        std::fprintf(stderr, "skindraw: %s failed (%d) on %s\n", qPrintable(convert), status,
                     qPrintable(name));
        return false;
    }
    return true;
}

// A ring whose bright arc turns once over the frames.
void spinner(QPainter& p, QRectF r, int frame, int frames) {
    QRectF ring = r.adjusted(3, 3, -3, -3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kLine, 2.4));
    p.drawEllipse(ring);
    p.setPen(QPen(kAccentLight, 2.4, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at twelve o'clock and moves clockwise by 360/frames degrees per frame. For frame 3 of
    // 12 that is 1440 - 3*5760/12 = 0, i.e. three o'clock. Multiplying before dividing keeps the
    // step exact.
    const int start = 90 * 16 - frame * 360 * 16 / frames;
    // The negative span draws the 100-degree arc clockwise from its start.
    p.drawArc(ring, start, -100 * 16);
}

// A filled disc with a tick (passed) or a cross (failed).
void verdict(QPainter& p, QRectF r, bool passed) {
    // The 1.5-unit inset leaves room for the antialiased edge of the disc.
    QRectF disc = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(passed ? QColor(0x10, 0xB9, 0x81) : QColor(0xEF, 0x44, 0x44));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = r.center();
    if (passed) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-4.5, 0.3));
        tick.lineTo(c + QPointF(-1.2, 3.6));
        tick.lineTo(c + QPointF(4.8, -3.4));
        p.drawPath(tick);
    } else {
        p.drawLine(c + QPointF(-3.6, -3.6), c + QPointF(3.6, 3.6));
        p.drawLine(c + QPointF(-3.6, 3.6), c + QPointF(3.6, -3.6));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skindraw OUTDIR CONVERT\n");
        return 2;
    }
    QString dir = QString::fromLocal8Bit(argv[1]);
    QString convert = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dir);
    bool ok = true;
    // save comes first in the && so that every image is still attempted after an earlier failure,
    // while ok remembers that any of them failed.
    auto draw = [&](const char* name, int w, int h, const Painter& paint) {
        ok = save(dir, QString::fromUtf8(name), w, h, paint) && ok;
    };

    draw("main_bg.png", 1780, 904, mainBackground);
    draw("panel_bg.png", 490, 620, panel(10));
    draw("zonelist_bg.png", 780, 540, panel(12));
    // Window backgrounds are square: a window without a compositor has no see-through corners.
    draw("setting_bg.png", 388, 203, panel(0));
    draw("check_bg.png", 641, 378, panel(0));
    draw("msgbox_bg.png", 360, 180, panel(0));

    QColor none;
    draw("start_normal.png", 320, 96, button(kAccentLight, kAccentDark, none, 10));
    draw("start_hot.png", 320, 96, button(QColor(0x7D, 0xB8, 0xFC), kAccent, none, 10));
    draw("start_pushed.png", 320, 96, button(kAccentDark, QColor(0x1E, 0x3A, 0x8A), none, 10));
    draw("start_disabled.png", 320, 96, button(kDisabled, kDisabled, kLine, 10));
    // Draws two sets of button images: the full size as btn_normal.png and so on, and the "_s"
    // size as btn_s_normal.png and so on.
    for (auto [suffix, w, h] : {std::tuple{"", 200, 44}, std::tuple{"_s", 120, 40}}) {
        QString base = QStringLiteral("btn%1_").arg(QString::fromUtf8(suffix));
        // The returned QByteArray is a temporary that lasts until the end of the full draw(...)
        // expression, so the char pointer that draw receives stays valid throughout the call.
        auto name = [&](const char* state) { return (base + QString::fromUtf8(state)).toUtf8(); };
        draw(name("normal.png"), w, h, button(kSurfaceHot, kSurface, kLine, 6));
        draw(name("hot.png"), w, h, button(QColor(0x2C, 0x37, 0x50), kSurfaceHot, kAccent, 6));
        draw(name("pushed.png"), w, h, button(kSurfacePushed, kSurfacePushed, kAccent, 6));
        draw(name("disabled.png"), w, h, button(kDisabled, kDisabled, kDisabled, 6));
    }
    draw("close_normal.png", 32, 32, glyph(true, QColor(), QColor(0x9A, 0xA4, 0xB8)));
    draw("close_hot.png", 32, 32, glyph(true, QColor(0xE1, 0x48, 0x3C), Qt::white));
    draw("close_pushed.png", 32, 32, glyph(true, QColor(0xB2, 0x32, 0x28), Qt::white));
    draw("min_normal.png", 32, 32, glyph(false, QColor(), QColor(0x9A, 0xA4, 0xB8)));
    draw("min_hot.png", 32, 32, glyph(false, kSurfaceHot, Qt::white));
    draw("min_pushed.png", 32, 32, glyph(false, kSurfacePushed, Qt::white));

    draw("progress_bg.png", 1300, 12,
         button(QColor(0x1A, 0x20, 0x2D), QColor(0x1A, 0x20, 0x2D), kLine, 6));
    draw("progress_fore.png", 1300, 12, [](QPainter& p, QRectF r) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, kAccentDark);
        g.setColorAt(1, QColor(0x38, 0xBD, 0xF8));
        roundRect(p, r, 6, g, QColor());
    });

    draw("serverlist_normal.png", 151, 51, tile(kSurface, kLine, false));
    draw("serverlist_over.png", 151, 51, tile(kSurfaceHot, QColor(0x3F, 0x4C, 0x66), false));
    draw("serverlist_push.png", 151, 51, tile(kSurfacePushed, kAccent, false));
    draw("serverlist_select.png", 151, 51, tile(QColor(0x1C, 0x2D, 0x4D), kAccent, true));
    draw("greenstate.png", 18, 18, dot(QColor(0x34, 0xD3, 0x99)));
    draw("redstate.png", 18, 18, dot(QColor(0xF8, 0x71, 0x71)));
    draw("greystate.png", 18, 18, dot(QColor(0x7C, 0x85, 0x97)));
    draw("scrollbar.png", 5, 185,
         button(QColor(0x1A, 0x20, 0x2D), QColor(0x1A, 0x20, 0x2D), QColor(), 2.5));
    draw("scrollbarthumb_normal.png", 5, 40,
         button(QColor(0x4A, 0x57, 0x72), QColor(0x4A, 0x57, 0x72), QColor(), 2.5));

    draw("option_normal.png", 110, 28, radio(false, QColor(0x5A, 0x66, 0x80)));
    draw("option_hot.png", 110, 28, radio(false, kAccentLight));
    draw("option_selected.png", 110, 28, radio(true, kAccentLight));
    draw("option_disabled.png", 110, 28, radio(false, kDisabled));

    // The checking dialog's rows: a check in progress, then its verdict.
    constexpr int kSpinnerFrames = 12;
    // Twelve frames at 8 hundredths of a second each make one full turn every 0.96 seconds.
    ok = saveAnimation(dir, convert, QStringLiteral("checking.gif"), 20, kSpinnerFrames, 8,
                       [](QPainter& p, QRectF r, int i) { spinner(p, r, i, kSpinnerFrames); }) &&
         ok;
    // The verdict images are single-frame GIFs with no delay. They go through the same path as the
    // spinner, so they get the same flattening onto the panel colour.
    ok = saveAnimation(dir, convert, QString::fromUtf8("列表正確.gif"), 20, 1, 0,
                       [](QPainter& p, QRectF r, int) { verdict(p, r, true); }) &&
         ok;
    ok = saveAnimation(dir, convert, QString::fromUtf8("列表異常.gif"), 20, 1, 0,
                       [](QPainter& p, QRectF r, int) { verdict(p, r, false); }) &&
         ok;
    // The archive's table of contents: every file of the folder, layouts included.
    QFile list(dir + QStringLiteral("/files.txt"));
    if (!list.open(QIODevice::WriteOnly))
        return 1;
    // The list is written after every image, so it includes all of them. Only plain files are
    // listed, sorted by name, and files.txt leaves itself out.
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        if (name != QStringLiteral("files.txt"))
            list.write((name + u'\n').toUtf8());
    }
    // A failed image makes the exit status 1, but it does not stop the other images or the list
    // from being written.
    return ok ? 0 : 1;
}
