#pragma once
// The certificate page as the template editor's current, unsaved values would print it: the
// stored report's page laid out from the editor's rows as a print run lays it out from the
// template file, and the texts of one athlete (or the placeholders as written). The editor's
// page view draws it with the one renderer; its overflow check measures its texts.
//
// A value that is no number falls back as in the editor's sketch (X 1, Y 1000 off the page,
// L 20, size 12, colour black), where a print run would stop with an error.

#include "certificate/CertificateTemplate.h"
#include "certificate/EmptyValueRules.h"
#include "certificate/RecordedDocument.h"
#include "store/ResultRow.h"
#include "store/TemplateStore.h"

#include <QDateTime>
#include <array>
#include <memory>

class DraftPage
{
public:
    // Lays the page out. templateFile: the background picture lies beside it; programFolder:
    // where the fallback "UrkundeLeer.jpg" lies. The picture is read again only when its file
    // changed.
    void SetRows(const TemplateElements &rows, const QString &templateFile, const QString &programFolder);

    // The address "[Ergebnisseite]" gives on the page (until SetRows is called again).
    void SetResultsUrl(const QString &resultsUrl) { m_resultsUrl = resultsUrl; }
    // The QR code element as the editor's card holds it; until set, SetRows reads the file's.
    void SetQr(const QrElement &qr)
    {
        m_qrSet = true;
        m_qrValues = qr;
    }
    // The template's QR code element, read from the file by SetRows (or as set).
    const QrElement &Qr() const { return m_template.qr; }
    static constexpr int QrRow = CertificateTemplate::QrItem;   // RowOfItem of the QR code's item

    const std::shared_ptr<const RecordedLayout> &Layout() const { return m_template.layout; }
    // The template as the page is made from it (certificate/CertificatePage.h).
    const CertificateTemplate &Template() const { return m_template; }
    const TemplateElements &Rows() const { return m_rows; }
    // What an empty value does to each element's text (the whole-text rule until set).
    void SetEmptyValues(const EmptyValueRules::Rules &rules);
    const EmptyValueRules::Rules &EmptyValues() const { return m_empty; }
    // The list row an item of the layout stands for (ElBGFile for the picture), or -1.
    int RowOfItem(int item) const;
    // The layout item of a list row, or -1.
    int ItemOfRow(int row) const;

    // The text a row prints for an athlete; without one, the contents as written (as with the
    // field names shown instead of contents).
    QString Text(int row, const ResultRow *athlete) const;
    RecordedPage Page(const ResultRow *athlete) const;

private:
    std::shared_ptr<const QImage> picture(const QString &path);

    TemplateElements m_rows;
    CertificateTemplate m_template;
    bool m_qrSet = false;
    QrElement m_qrValues;
    QString m_resultsUrl;
    EmptyValueRules::Rules m_empty {};
    std::array<int, ElementCount> m_itemOfRow {};
    std::vector<int> m_rowOfItem;

    QString m_picturePath;
    QDateTime m_pictureTime;
    qint64 m_pictureSize = -1;
    std::shared_ptr<const QImage> m_picture;
};
