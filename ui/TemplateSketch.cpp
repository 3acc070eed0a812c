#include "ui/TemplateSketch.h"

#include "certificate/QrCode.h"
#include "certificate/RecordedDocument.h"
#include "ui/EditorText.h"

#include "store/UserMessages.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

int ElementNumber(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

TemplateSketch::TemplateSketch(std::function<TemplateElements()> rows, std::function<int()> selectedRow,
                               std::function<QString()> templatePath, QWidget *parent)
    : QFrame(parent), m_rows(std::move(rows)), m_selectedRow(std::move(selectedRow)),
      m_templatePath(std::move(templatePath))
{
    setObjectName(QStringLiteral("Sketch"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFixedSize(PageWidth, PageHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(pal);

    ImBackground = new QLabel(this);
    ImBackground->setObjectName(QStringLiteral("ImBackground"));
    ImBackground->setGeometry(1, 1, PageWidth - 2, PageHeight - 2);
    ImBackground->setScaledContents(true);
    ImBackground->setProperty("tag", ElBGFile);
    ImBackground->installEventFilter(this);

    for (int r = 0; r < TextElementCount; ++r) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("LbU%1").arg(r));
        label->setTextFormat(Qt::PlainText);
        label->setProperty("tag", r);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        LbU[r] = label;
    }

    LbQr = new QLabel(this);
    LbQr->setObjectName(QStringLiteral("LbQr"));
    LbQr->setScaledContents(true);
    LbQr->setCursor(Qt::SizeAllCursor);
    LbQr->installEventFilter(this);
    LbQr->hide();

    RefreshTimer.setObjectName(QStringLiteral("RefreshTimer"));
    RefreshTimer.setSingleShot(true);
    RefreshTimer.setInterval(100);
    connect(&RefreshTimer, &QTimer::timeout, this, lb::showingErrors([this] { RefreshPreview(); }));
}

void TemplateSketch::RequestRefresh()
{
    if (!RefreshTimer.isActive())
        RefreshTimer.start();
}

QString TemplateSketch::BackgroundPath(const QString &templatePath, const QString &fileName)
{
    const QString name = EditorText::TrimBlanks(fileName);
    if (name.isEmpty())
        return {};
    // The folder part of the template path, delimiter included; a bare file name leaves
    // the folder empty, so the picture is looked for where that file was opened.
    const int slash = templatePath.lastIndexOf(QLatin1Char('/'));
    return templatePath.left(slash + 1) + name;
}

void TemplateSketch::RefreshPreview()
{
    RefreshTimer.stop();
    const TemplateElements rows = m_rows();
    const int selected = m_selectedRow();

    for (int r = 0; r < TextElementCount; ++r) {
        const TemplateElement &row = rows[r];
        QLabel *label = LbU[r];

        // Yellow and opaque for the selected element, transparent for the others.
        label->setAutoFillBackground(r == selected);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, QColor(255, 255, 0));
        pal.setColor(QPalette::WindowText, ColorFromWindows(ElementNumber(row.colour, 0)));
        label->setPalette(pal);

        // Sizes are shown at a quarter: the sketch is about positions, not type.
        QFont font(row.fontName);
        font.setPointSize(qMax(1, ElementNumber(row.fontSize, 12) / 4));
        font.setBold(TemplateFlags::FkuzHas(row.fkuz, u'F'));
        font.setItalic(TemplateFlags::FkuzHas(row.fkuz, u'K'));
        font.setUnderline(TemplateFlags::FkuzHas(row.fkuz, u'U'));
        label->setFont(font);
        label->setAlignment((TemplateFlags::FkuzHas(row.fkuz, u'Z') ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label->setText(row.contents);

        const int left = ElementNumber(row.x, 1);
        const int top = ElementNumber(row.y, 1000);   // not a number: off the page
        const int width = qMax(0, ElementNumber(row.l, 20));
        label->setGeometry(left, top, width, label->sizeHint().height());
        label->setVisible(row.visible);
        label->raise();
    }

    // The QR code at its place and size; the symbol of the content as written stands for the
    // athletes' ones, which differ only in their modules.
    const QrElement qr = Qr ? Qr() : QrElement();
    const QrCode symbol = qr.Drawn() ? QrCode::encode(qr.content.trimmed()) : QrCode();
    LbQr->setVisible(!symbol.isNull());
    if (!symbol.isNull()) {
        LbQr->setPixmap(QPixmap::fromImage(symbol.image(2)));
        LbQr->setGeometry(int(qr.x), int(qr.y), qMax(1, int(qr.size)), qMax(1, int(qr.size)));
        LbQr->setToolTip(qr.content);
        LbQr->raise();
    }

    // The picture is read from disk at every refresh, so a replaced file shows at once.
    ImBackground->clear();
    const TemplateElement &bg = rows[ElBGFile];
    const QString path = BackgroundPath(m_templatePath(), bg.contents);
    if (bg.visible && !path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setScaledSize(ImBackground->size());
        const QImage image = reader.read();
        if (!image.isNull())
            ImBackground->setPixmap(QPixmap::fromImage(image));
    }
    emit Refreshed();
}

bool TemplateSketch::eventFilter(QObject *watched, QEvent *event)
{
    // The QR code's square follows the mouse within the sheet; where it is let go, the
    // element is moved to (a click without a move leaves it where it was).
    const bool isMouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
        || event->type() == QEvent::MouseButtonRelease;
    if (watched == LbQr && isMouse) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton)
                break;
            m_draggingQr = true;
            m_qrGrab = mouse->position().toPoint();
            m_qrStart = LbQr->pos();
            return true;
        case QEvent::MouseMove:
            if (!m_draggingQr)
                break;
            {
                const QPoint to = LbQr->mapToParent(mouse->position().toPoint()) - m_qrGrab;
                LbQr->move(qBound(0, to.x(), qMax(0, PageWidth - LbQr->width())),
                           qBound(0, to.y(), qMax(0, PageHeight - LbQr->height())));
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (!m_draggingQr || mouse->button() != Qt::LeftButton)
                break;
            m_draggingQr = false;
            if (LbQr->pos() != m_qrStart)
                emit QrMoved(LbQr->x(), LbQr->y());
            return true;
        default: break;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QVariant tag = watched->property("tag");
        if (tag.isValid()) {
            emit ElementClicked(tag.toInt());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
