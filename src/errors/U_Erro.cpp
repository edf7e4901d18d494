/*
 * Shows an error in a frameless dialog, choosing between two paths by the error text. Messages
 * containing CTB_ONLINE run the accounting path: it records the inconsistencies in the database,
 * lists them in their own window if there are any, and clears them again. Any other error shows a
 * readable text: a file failure's or engine failure's own message, or else the text that the
 * database's pkg_erro.mensagem_erro returns for the raw message. The technical text is kept apart
 * so the popup menu can copy both texts. The background and the warning sign are painted in code,
 * not loaded from files.
 */
#include "U_Erro.h"

#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FileErrors.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <memory>

TF_Erro *F_Erro = nullptr;
// This pointer is set only while CaminhoContabil runs, and it is back to null before that method
// returns.
TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// Fill colour of the circle in the warning sign.
const QColor kAzul(10, 36, 106);

void ExecutarBloco(const QString &bloco)
{
    auto q = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
    q->SQL << bloco;
    q->ExecSQL();
}

} // namespace

// The background pixmap is 209 pixels high, and setScaledContents squeezes it into the 208-pixel
// label.
TF_Erro::TF_Erro(QWidget *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetCaption(QStringLiteral("Mensagem"));
    SetClientSize(479, 208);
    forms::SetColor(this, forms::clWhite);
    forms::SetFont(this, QStringLiteral("MS Sans Serif"), 8);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(FundoMensagem());
    Image1->setScaledContents(true);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // The label, at 53 by 57, is larger than the 48 by 49 sign; with top-left alignment the sign
    // is drawn unscaled.
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(SinalAviso());
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Memo1 = new forms::TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QString());
    Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    {
        QPalette p = Memo1->palette();
        p.setColor(QPalette::Text, forms::clNavy);
        p.setColor(QPalette::Base, forms::clWhite);
        Memo1->setPalette(p);
    }

    SpeedButton1 = new forms::TSpeedButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->SetCaption(QStringLiteral("&OK"));
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    forms::SetFont(SpeedButton1, QStringLiteral("MS Sans Serif"), 8, true, forms::clNavy);

    PopupMenu1 = new forms::TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->AddItem(QStringLiteral("Copiarinformaestcnicas1"),
                                                  QStringLiteral("Copiar informações técnicas"));
    Fechar1 = PopupMenu1->AddItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), QKeySequence(Qt::Key_Enter));
    // the menu belongs to the memo, but Enter (either key; the menu names it as the keyboard
    // does) must close the dialog wherever the focus is
    AddShortcutMenu(PopupMenu1);
    // The menu opens where the request was made: at the pointer for a right click, at the
    // memo for the menu key.
    Memo1->viewport()->installEventFilter(this);
    Memo1->installEventFilter(this);

    RegisterHandler(QStringLiteral("SpeedButton1Click"), [this](QObject *s) { SpeedButton1Click(s); });
    RegisterHandler(QStringLiteral("Copiarinformaestcnicas1Click"),
                    [this](QObject *s) { Copiarinformaestcnicas1Click(s); });
    SpeedButton1->OnClick = Handler(QStringLiteral("SpeedButton1Click"));
    // Fechar1 reuses the OK handler, so Enter and the OK button both end the dialog with mrOk.
    Fechar1->OnClick = Handler(QStringLiteral("SpeedButton1Click"));
    Copiarinformaestcnicas1->OnClick = Handler(QStringLiteral("Copiarinformaestcnicas1Click"));

    // Memo1 comes first in the tab order, so it holds the focus while the dialog is open
    setFocusProxy(Memo1);
    Memo1->setFocus();
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::Translate(QObject *, const std::exception &E)
{
    const QString mensagem = QString::fromUtf8(E.what());
    // The match is case-sensitive: a message that has only "ctb_online" in lower case takes the
    // normal path.
    if (mensagem.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive))
        CaminhoContabil();
    else
        CaminhoNormal(E);
}

// Returns empty when neither kind of failure applies, which makes the caller ask the database
// instead; otherwise it also appends details to tecnica.
QString TF_Erro::MensagemPropria(const std::exception &E, QString &tecnica)
{
    // A file that could not be written or read is no database error: its message already
    // names the file and the reason.
    if (const app::TFileFailure *arquivo = app::FileFailureOf(E)) {
        tecnica += u'\n' + arquivo->Technical();
        return arquivo->Message();
    }
    // The engine's common failures are told without asking the database, which may be the
    // very thing that is damaged, locked or out of reach.
    if (const auto *banco = dynamic_cast<const db::EDatabaseError *>(&E)) {
        const QString texto = db::EngineFailureMessage(*banco);
        if (!texto.isEmpty()) {
            // For example, an engine failure with no SQLSTATE and code 5 appends "\n(código 5)".
            tecnica += banco->SqlState().isEmpty() ? QStringLiteral("\n(código %1)").arg(banco->Code())
                                                   : QStringLiteral("\n(SQLSTATE %1)").arg(banco->SqlState());
            return texto;
        }
    }
    return {};
}

void TF_Erro::CaminhoNormal(const std::exception &E)
{
    const QString mensagem = QString::fromUtf8(E.what());
    // The technical text always begins with the full what() text, whichever message is shown.
    QString tecnica = mensagem;
    const QString propria = MensagemPropria(E, tecnica);
    sMensagemTecnica = tecnica;
    if (!propria.isEmpty()) {
        Memo1->setPlainText(propria);
    } else {
        auto q = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
        // The raw what() text goes in as parameter :1, and whatever text the function returns is
        // shown as it stands.
        q->SQL << QStringLiteral("select orvix.pkg_erro.mensagem_erro(:1) mensagem from dual");
        q->ParamByName(QStringLiteral("1")).SetAsString(mensagem);
        q->Open();
        Memo1->setPlainText(q->FieldByName(QStringLiteral("mensagem")).AsString());
    }
    // an error raised while the dialog is already up (the copy action) only updates its text
    if (Modal())
        return;
    Memo1->setFocus();
    ShowModal();
}

void TF_Erro::CaminhoContabil()
{
    // Recording, listing and clearing must run in this order, and the clearing runs even when the
    // listing fails.
    ExecutarBloco(QStringLiteral("BEGIN") + QStringLiteral("  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                  + QStringLiteral("END;"));
    std::exception_ptr falha;
    try {
        F_ProcessarContabilizacaoInconsistencia =
            app::Application()->CreateForm<TF_ProcessarContabilizacaoInconsistencia>();
        db::TQuery &q = *F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        q.Close();
        q.Open();
        if (!q.IsEmpty())
            F_ProcessarContabilizacaoInconsistencia->ShowModal();
    } catch (...) {
        // The failure is held until the listing window has been released and the records cleared,
        // and only then rethrown.
        falha = std::current_exception();
    }
    // The global is set to null before Release, so no one reaches the window through it after
    // that.
    if (auto *listagem = std::exchange(F_ProcessarContabilizacaoInconsistencia, nullptr))
        listagem->Release();
    ExecutarBloco(QStringLiteral("BEGIN") + QStringLiteral("  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                  + QStringLiteral("  DELETE ORVIX_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    if (falha)
        std::rethrow_exception(falha);
}

bool TF_Erro::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && (watched == Memo1 || watched == Memo1->viewport())) {
        // Returning true keeps the memo from opening its own context menu as well.
        PopupMenu1->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return forms::TForm::eventFilter(watched, event);
}

void TF_Erro::SpeedButton1Click(QObject *)
{
    // Setting the modal result ends the ShowModal started in CaminhoNormal.
    SetModalResult(app::mrOk);
}

QString TF_Erro::InformacoesTecnicas() const
{
    const QString crlf = QStringLiteral("\r\n");
    // The result has two blocks, each under a heading, with CR LF line ends: the shown text, then
    // the technical text.
    return QStringLiteral("****** Mensagem Exibida ******") + crlf + Memo1->toPlainText() + crlf + crlf
           + QStringLiteral("****** Mensagem Técnica ******") + crlf + sMensagemTecnica + crlf;
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    QGuiApplication::clipboard()->setText(InformacoesTecnicas());
}

QPixmap TF_Erro::FundoMensagem()
{
    QPixmap pixmap(479, 209);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0, 70, 160);
    QLinearGradient faixa(0, 0, 0, 209);
    faixa.setColorAt(0, azul.lighter(120));
    faixa.setColorAt(1, azul.darker(130));
    p.fillRect(QRect(0, 0, 150, 209), faixa);
    p.setPen(QPen(azul, 1));
    // The half-pixel offset puts the 1-pixel border on whole pixel rows and columns, from 0 to 478
    // across and 0 to 208 down.
    p.drawRect(QRectF(0.5, 0.5, 478, 208));
    QFont fonte(QStringLiteral("Liberation Sans"));
    fonte.setPixelSize(26);
    fonte.setBold(true);
    fonte.setItalic(true);
    p.setFont(fonte);
    p.setPen(Qt::white);
    // The text is centred in the 150-pixel gradient stripe on the left.
    p.drawText(QRect(0, 120, 150, 40), Qt::AlignCenter, QStringLiteral("ORVIX"));
    fonte.setPixelSize(10);
    p.setFont(fonte);
    p.drawText(QRect(0, 155, 150, 20), Qt::AlignCenter, QStringLiteral("SISTEMAS CORPORATIVOS"));
    return pixmap;
}

QPixmap TF_Erro::SinalAviso()
{
    QPixmap pixmap(48, 49);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAzul);
    // The circle runs from 1 to 47 across, so its centre is at x = 24; the bar from 20.5 to 27.5
    // and the dot share that centre, forming an exclamation mark.
    p.drawEllipse(QRectF(1, 1.5, 46, 46));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(20.5, 9, 7, 21), 3, 3);
    p.drawEllipse(QRectF(20.5, 34, 7, 7));
    return pixmap;
}
