#include "C_PesquisaGlobal2.h"

#include "platform/app/Dialogs.h"

#include <QStyle>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *owner)
    : TF_PesquisaOperador(owner,
                          {QStringLiteral("ToolBar1"), 76, false, QStringLiteral("&Pesquisar"),
                           QStringLiteral("Localizar1"), QStringLiteral("&Localizar")},
                          kOperadoresContendoPrimeiro)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    Position = forms::TPosition::poScreenCenter;
    SetClientSize(705, 440);

    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_PesquisaClick"), [this](QObject *s) { B_PesquisaClick(s); });

    Panel1->resize(width(), 51);
    ComboBox1->move(8, 4);
    ComboBox2->move(157, 4);
    QFont negrito = ComboBox2->font();
    negrito.setBold(true);
    ComboBox2->setFont(negrito);
    Word_Search->move(242, 4);
    RadioMaiuscula->setGeometry(8, 30, 80, 17);
    RadioMinuscula->setGeometry(92, 30, 80, 17);
    RadioIdentico->setGeometry(176, 30, 70, 17);
    B_Pesquisa = new forms::TSpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setGeometry(357, 27, 81, 21);
    B_Pesquisa->SetCaption(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    DBGrid1 = CriaDBGrid1();
    Localizar1 = ItemMenu2;

    forms::SetPopupMenu(Panel1, PopupMenu2);
    forms::SetPopupMenu(DBGrid1, PopupMenu1);
    SetPopupMenu(PopupMenu1);

    OnShow = Handler(QStringLiteral("FormShow"));
    B_Pesquisa->OnClick = Handler(QStringLiteral("B_PesquisaClick"));
    DBGrid1->OnTitleClick = [this](int column) { DBGrid1TitleClick(column); };
    DBGrid1->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers shift) { DBGrid1KeyDown(s, key, shift); };
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    TFechaQuery fecha{*Query};
    Query->Close();
    Query->SQL = SqlEnvolvido(SQL);
    Query->Open();
    const bool pesquisa = Style == pgWordSearch;
    B_Pesquisa->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    forms::ArrangeAligned(this);
    if (pesquisa) {
        PreencheCampos();
        Seleciona(ComboBox1, DefaultField);
        Seleciona(ComboBox2, DefaultOperator);
    }
    if (ShowModal() != app::mrOk)
        return QVariant();
    return ValorCampo(ResultField);
}

void TF_PesquisaGlobal2::FormShow(QObject *)
{
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        SetActiveControl(Word_Search);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject *)
{
    PesquisaOperador();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int Column)
{
    OrdenaPeloTitulo(DBGrid1, Column);
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        B_OK->Click();
}
