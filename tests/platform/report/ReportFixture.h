#pragma once
// A small report on a small page, so that page breaks come after a handful of rows:
// paper 100 x 60 mm, margins 5 mm, page header 10 mm and footer 5 mm leave a 35 mm body;
// detail, group header, group footer and summary are 5 mm each.

#include "platform/report/Layout.h"
#include "platform/report/Report.h"

#include <QStringList>

namespace fixture {

inline void BuildSmallReport(report::TReport &r)
{
    using namespace report;
    r.PaperSize = QSizeF(100, 60);
    r.Margins = QMarginsF(5, 5, 5, 5);
    r.PageHeader().Height = 10;
    auto &title = r.PageHeader().Add<TLabel>(QStringLiteral("lbTitle"));
    title.Caption = QStringLiteral("Lista de teste");
    title.Width = 60, title.Height = 5;
    TGroup &g = r.AddGroup(QStringLiteral("ppGroup1"), QStringLiteral("GRP"));
    g.Header.Height = 5;
    auto &key = g.Header.Add<TDBText>(QStringLiteral("dbGroup"));
    key.DataField = QStringLiteral("GRP");
    key.Width = 20, key.Height = 4;
    g.Footer.Height = 5;
    auto &sum = g.Footer.Add<TDBCalc>(QStringLiteral("calcSum"));
    sum.DataField = QStringLiteral("VAL");
    sum.DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
    sum.ResetGroup = &g;
    sum.Left = 40, sum.Width = 30, sum.Height = 4, sum.Alignment = TAlignment::Right;
    r.Detail().Height = 5;
    auto &value = r.Detail().Add<TDBText>(QStringLiteral("dbVal"));
    value.DataField = QStringLiteral("VAL");
    value.DisplayFormat = QStringLiteral("#,0.00;-#,0.00");
    value.Left = 40, value.Width = 30, value.Height = 4, value.Alignment = TAlignment::Right;
    r.Summary().Height = 5;
    auto &end = r.Summary().Add<TLabel>(QStringLiteral("lbEnd"));
    end.Caption = QStringLiteral("Fim");
    end.Width = 20, end.Height = 4;
    r.PageFooter().Height = 5;
    auto &page = r.PageFooter().Add<TSystemVariable>(QStringLiteral("svPage"));
    page.VarType = TVarType::PageNoDesc;
    page.Left = 50, page.Width = 40, page.Height = 4;
}

// One page as text: PH, GH<row>, D<row>, GF<row>, S, CP, PF; a continued part gets a '+'.
inline QString Describe(const report::TPage &page)
{
    using report::TBandKind;
    QStringList out;
    for (const auto &b : page.Bands) {
        QString code;
        switch (b.Band->Kind) {
        case TBandKind::PageHeader: code = QStringLiteral("PH"); break;
        case TBandKind::GroupHeader: code = QStringLiteral("GH%1").arg(b.Row); break;
        case TBandKind::Detail: code = QStringLiteral("D%1").arg(b.Row); break;
        case TBandKind::GroupFooter: code = QStringLiteral("GF%1").arg(b.Row); break;
        case TBandKind::Summary: code = QStringLiteral("S"); break;
        case TBandKind::ClosingPage: code = QStringLiteral("CP"); break;
        case TBandKind::PageFooter: code = QStringLiteral("PF"); break;
        }
        out << code + (b.Continued ? QStringLiteral("+") : QString());
    }
    return out.join(u' ');
}

} // namespace fixture
