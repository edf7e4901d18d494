/*
 * Fills an empty host database with reproducible demonstration data inside one SQLite transaction.
 * The data covers companies, user grants, suppliers, purchase orders with their items, and
 * detected inconsistencies. Every value comes from a single seeded Rng, in a fixed order of calls,
 * so the same seed and options always produce the same rows. Orders are generated until the number
 * of items reaches the requested count. Any failure rolls back the transaction, and a successful
 * fill ends with ANALYZE on the materials schema.
 */
#include "DemoData.h"

#include "platform/db/Database.h"
#include "platform/db/SqliteStatement.h"

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace hostdb {
namespace {

// splitmix64: the same numbers on every platform and standard library, unlike the
// distributions of <random>.
class Rng {
public:
    // The same seed replays the same sequence. Adding, removing or reordering any rng call below
    // therefore changes every value produced after it.
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= r < n
    std::int64_t below(std::int64_t n)
    {
        // Maps a 64-bit draw to a value below n by taking the high 64 bits of the 128-bit product,
        // which avoids a modulo. n = 0 yields 0.
        return static_cast<std::int64_t>((static_cast<unsigned __int128>(next()) * static_cast<std::uint64_t>(n)) >> 64);
    }
    // Uses the top 53 bits scaled by 2^-53, giving a value in [0, 1) that can never reach 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    template <typename T, size_t N>
    const T &pick(const std::array<T, N> &a) { return a[static_cast<size_t>(below(N))]; }

private:
    std::uint64_t m_state;
};

// Rounds to two decimal places, for money amounts.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

struct City {
    const char *name;
    const char *uf;
    int ddd;
};
// A company's code is used as an index into this table, so companies 1 to 4 take cities 1 to 4.
constexpr std::array<City, 15> kCities{{{"São Paulo", "SP", 11},      {"Campinas", "SP", 19},
                                         {"Rio de Janeiro", "RJ", 21}, {"Belo Horizonte", "MG", 31},
                                         {"Curitiba", "PR", 41},       {"Porto Alegre", "RS", 51},
                                         {"Salvador", "BA", 71},       {"Recife", "PE", 81},
                                         {"Fortaleza", "CE", 85},      {"Goiânia", "GO", 62},
                                         {"Joinville", "SC", 47},      {"Manaus", "AM", 92},
                                         {"Ribeirão Preto", "SP", 16}, {"Caxias do Sul", "RS", 54},
                                         {"Uberlândia", "MG", 34}}};
constexpr std::array<const char *, 16> kTrades{
    "Comercial", "Distribuidora", "Indústria", "Metalúrgica", "Papelaria", "Ferragens",
    "Auto Peças", "Química", "Plásticos", "Embalagens", "Materiais Elétricos", "Madeireira",
    "Têxtil", "Alimentos", "Rolamentos", "Tintas"};
constexpr std::array<const char *, 24> kFamilies{
    "Silva",   "Santos",  "Oliveira", "Souza",    "Pereira", "Lima",     "Ferreira", "Costa",
    "Almeida", "Ribeiro", "Carvalho", "Gomes",    "Martins", "Rocha",    "Barbosa",  "Moreira",
    "Cardoso", "Teixeira", "Mendes",  "Castro",   "Campos",  "Nogueira", "Vieira",   "Monteiro"};
constexpr std::array<const char *, 5> kLegalForms{" Ltda", " S/A", " EIRELI", " ME", " Ltda - EPP"};

struct Material {
    const char *description;
    const char *unit;
    // The base for unit prices and also for the largest quantity ordered: cheaper materials are
    // bought in larger amounts.
    double price; // typical unit price
};
constexpr std::array<Material, 16> kMaterials{{{"Parafuso sextavado M8 x 30", "UN", 0.38},
                                                {"Porca sextavada M8", "UN", 0.12},
                                                {"Chapa de aço carbono 2 mm", "KG", 9.8},
                                                {"Tubo de aço galvanizado 1\"", "M", 41.5},
                                                {"Óleo lubrificante ISO 68", "L", 23.9},
                                                {"Papel sulfite A4 (resma)", "PCT", 27.4},
                                                {"Luva de raspa", "PAR", 11.2},
                                                {"Rolamento 6204 2RS", "UN", 18.7},
                                                {"Tinta epóxi cinza", "GL", 189.0},
                                                {"Cabo flexível 2,5 mm²", "M", 2.35},
                                                {"Disjuntor tripolar 40 A", "UN", 96.0},
                                                {"Caixa de papelão 40x30x20", "UN", 3.9},
                                                {"Filme stretch 500 mm", "RL", 64.0},
                                                {"Motor elétrico 5 cv", "UN", 2890.0},
                                                {"Correia em V A-42", "UN", 28.6},
                                                {"Resina de polipropileno", "KG", 8.45}}};

struct Supplier {
    std::int64_t code;
    QString name;
    QString cgc;
    QString cgcMatriz;
    const City *city;
    // Set to exp(unit*3 - 1), so it ranges from about 0.37 up to just under 7.39 and multiplies
    // every unit price for this supplier.
    double scale; // how large this supplier's orders tend to be
};

// The result is 14 digits: an 8-digit root, a 4-digit branch and two digits taken from root % 97.
// For example, root 11222333 and branch 1 give "11222333" + "0001" + "15", that is
// "11222333000115". Callers recover the root with left(8).
QString cgc(std::int64_t root, int branch)
{
    // check digits are left out: no statement reads them
    return QStringLiteral("%1%2%3").arg(root, 8, 10, QLatin1Char('0')).arg(branch, 4, 10, QLatin1Char('0')).arg(root % 97, 2, 10, QLatin1Char('0'));
}

// One insert statement run row by row: the values of a row bound by overloads (a null text
// as null), then run.
class Inserter {
public:
    Inserter(sqlite3 *db, const char *sql) : m_stmt(db, sql) {}

    Inserter &bind(int i, std::int64_t v) { m_stmt.BindInt64(i, v); return *this; }
    // Without this overload an int argument would be ambiguous between the int64 and double
    // overloads.
    Inserter &bind(int i, int v) { m_stmt.BindInt64(i, v); return *this; }
    Inserter &bind(int i, double v) { m_stmt.BindDouble(i, v); return *this; }
    Inserter &bind(int i, const QString &v)
    {
        // A null QString is written as SQL NULL, so an unset optional text such as approvedAt
        // becomes NULL in the row.
        if (v.isNull())
            m_stmt.BindNull(i);
        else
            m_stmt.BindText(i, v);
        return *this;
    }
    Inserter &bindBlob(int i, const QByteArray &v) { m_stmt.BindBlob(i, v); return *this; }
    Inserter &null(int i) { m_stmt.BindNull(i); return *this; }
    void run() { m_stmt.Run(); }

private:
    db::TSqliteStatement m_stmt;
};

std::int64_t count(sqlite3 *db, const char *sql)
{
    db::TSqliteStatement st(db, sql);
    // Returns 0 when the statement yields no row.
    return st.Step() ? st.ColumnInt64(0) : 0;
}

// A small Windows bitmap (24 bits, bottom-up): a coloured band with a darker stripe.
QByteArray logo(std::uint32_t rgb)
{
    // 96 pixels times 3 bytes gives 288 bytes per row, a multiple of 4, so the bitmap rows need no
    // padding. A width that breaks this would need padding bytes added to each row.
    const int width = 96, height = 32, rowSize = width * 3;
    const int imageSize = rowSize * height;
    QByteArray bmp;
    auto le = [&bmp](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    bmp.append("BM");
    le(54 + imageSize, 4);
    le(0, 4);
    // Pixel data starts after the 14-byte file header and the 40-byte info header, which is why
    // both the offset and the size use 54.
    le(54, 4);
    le(40, 4);
    le(width, 4);
    le(height, 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(imageSize, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool stripe = y >= 12 && y < 20;
            // Each channel is halved. The mask keeps a bit of one channel from shifting into the
            // next: 0x1f5fa8 becomes 0x0f2f54.
            const std::uint32_t c = stripe ? (rgb >> 1) & 0x7f7f7f : rgb;
            // Pixels are written in blue, green, red byte order.
            bmp.append(static_cast<char>(c & 0xff));
            bmp.append(static_cast<char>((c >> 8) & 0xff));
            bmp.append(static_cast<char>((c >> 16) & 0xff));
        }
    }
    return bmp;
}

QString dateTime(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

DemoSummary FillDemoData(sqlite3 *handle, const DemoOptions &options)
{
    // Refuses to add demo data to a database that already has suppliers, orders or companies. This
    // check runs before BEGIN, so nothing has been written when it throws.
    if (count(handle, "SELECT (SELECT count(*) FROM orvix_mat.FORNECEDOR) + (SELECT count(*) FROM orvix_mat.ORDEM_COMPRA)"
                      " + (SELECT count(*) FROM orvix_fis.EMPRESA)") > 0)
        throw db::EDatabaseError(QStringLiteral("O banco de dados do host já contém dados; crie um novo para a demonstração."));

    Rng rng(options.seed);
    DemoSummary summary;
    const std::int64_t targetItems = std::max<std::int64_t>(options.items, 1);
    // Aims at about 40 items per supplier, with at least 40 suppliers: 10000 items give 250
    // suppliers, and 100 items give 40.
    const std::int64_t supplierCount = std::max<std::int64_t>(40, targetItems / 40);

    db::ExecSqlite(handle, "BEGIN");
    try {
        // companies, with the share of the orders each one places
        struct Company {
            int code;
            const char *name;
            std::uint32_t colour;
            double weight;
        };
        const std::array<Company, 4> companies{{{1, "Metalúrgica Santa Clara Ltda", 0x1f5fa8, 0.5},
                                                {2, "Santa Clara Distribuidora S/A", 0x2e8b57, 0.25},
                                                {3, "Transportes Vale Verde Ltda", 0xb8860b, 0.15},
                                                {4, "Agropecuária Boa Vista Ltda", 0x8b3a3a, 0.10}}};
        {
            Inserter ins(handle, "INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CIDADE, LOGOTIPO) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5)");
            for (const Company &c : companies) {
                ins.bind(1, c.code).bind(2, QString::fromUtf8(c.name)).bind(3, cgc(10000000 + c.code * 7919, 1))
                    .bind(4, QString::fromUtf8(kCities[static_cast<size_t>(c.code)].name)).bindBlob(5, logo(c.colour));
                ins.run();
            }
            summary.companies = static_cast<int>(companies.size());
        }
        {
            // ORVIX sees every company, COMPRAS the first two, ANALISTA only the first
            Inserter ins(handle, "INSERT OR IGNORE INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (?1, ?2)");
            const std::array<std::pair<const char *, int>, 4> grants{
                {{"ORVIX", 0}, {"COMPRAS", 1}, {"COMPRAS", 2}, {"ANALISTA", 1}}};
            for (const auto &[user, company] : grants) {
                ins.bind(1, QString::fromLatin1(user)).bind(2, company);
                ins.run();
            }
        }
        {
            // ORVIX may do everything everywhere; the buyers may print the supplier ABC curve
            Inserter ins(handle, "INSERT OR IGNORE INTO orvix.USUARIO_FORMULARIO (USUARIO, FORMULARIO, ACAO) VALUES (?1, ?2, ?3)");
            const std::array<std::array<const char *, 3>, 3> rights{{{"ORVIX", "*", "*"},
                                                                     {"COMPRAS", "F_RCURVAABC_FORNECEDOR", "PRINT"},
                                                                     {"ANALISTA", "F_RCURVAABC_FORNECEDOR", "PRINT"}}};
            for (const auto &[user, window, action] : rights) {
                ins.bind(1, QString::fromLatin1(user)).bind(2, QString::fromLatin1(window)).bind(3, QString::fromLatin1(action));
                ins.run();
            }
        }

        // suppliers: mostly head offices; branches of them; a few branches whose head office
        // is not registered; and one head office registered twice, with a branch
        std::vector<Supplier> suppliers;
        std::vector<size_t> headOffices;
        std::int64_t nextRoot = 11222333;
        // Codes 2 and 3 reuse supplier 1's CGC, so they rely on supplier 1 having been generated
        // first. Branches pick a head office only from those already in headOffices, which is
        // empty for code 1.
        for (std::int64_t code = 1; code <= supplierCount; ++code) {
            Supplier s;
            s.code = code;
            s.city = &rng.pick(kCities);
            s.scale = std::exp(rng.unit() * 3.0 - 1.0);
            const double kind = rng.unit();
            if (code == 2) { // the same head office registered a second time
                s.cgc = suppliers[0].cgc;
                s.name = suppliers[0].name + QStringLiteral(" (cadastro antigo)");
            } else if (code == 3) { // a branch of the doubly registered head office
                s.cgc = suppliers[0].cgc.left(8) + QStringLiteral("000299");
                s.cgcMatriz = suppliers[0].cgc;
                s.name = suppliers[0].name + QStringLiteral(" - Filial ") + QString::fromUtf8(s.city->name);
            } else if (kind < 0.17 && !headOffices.empty()) {
                const Supplier &head = suppliers[headOffices[static_cast<size_t>(rng.below(
                    static_cast<std::int64_t>(headOffices.size())))]];
                // A branch shares its head office's 8-digit root and takes branch number 2 to 61.
                s.cgc = cgc(head.cgc.left(8).toLongLong(), 2 + static_cast<int>(rng.below(60)));
                s.cgcMatriz = head.cgc;
                s.name = head.name + QStringLiteral(" - Filial ") + QString::fromUtf8(s.city->name);
            } else if (kind < 0.19) { // head office not registered with us
                // Two new roots are used, so the head office named in CGC_MATRIZ matches no
                // supplier's CGC.
                s.cgc = cgc(nextRoot++, 3 + static_cast<int>(rng.below(20)));
                s.cgcMatriz = cgc(nextRoot++, 1);
                s.name = QStringLiteral("%1 %2%3 - Filial").arg(QString::fromUtf8(rng.pick(kTrades)),
                                                                QString::fromUtf8(rng.pick(kFamilies)),
                                                                QString::fromUtf8(rng.pick(kLegalForms)));
            } else {
                s.cgc = cgc(nextRoot++, 1);
                const bool sons = rng.chance(0.15);
                s.name = QStringLiteral("%1 %2%3%4").arg(QString::fromUtf8(rng.pick(kTrades)),
                                                         QString::fromUtf8(rng.pick(kFamilies)),
                                                         sons ? QStringLiteral(" & Filhos") : QString(),
                                                         QString::fromUtf8(rng.pick(kLegalForms)));
                headOffices.push_back(suppliers.size());
            }
            suppliers.push_back(std::move(s));
        }
        {
            Inserter ins(handle, "INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ, "
                                 "CIDADE, UF, FONE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            for (const Supplier &s : suppliers) {
                ins.bind(1, s.code).bind(2, s.name).bind(3, s.cgc).bind(4, s.cgcMatriz)
                    .bind(5, QString::fromUtf8(s.city->name)).bind(6, QString::fromLatin1(s.city->uf))
                    .bind(7, QStringLiteral("(%1) %2-%3").arg(s.city->ddd).arg(3000 + rng.below(6000))
                                 .arg(rng.below(10000), 4, 10, QLatin1Char('0')));
                ins.run();
            }
            summary.suppliers = static_cast<std::int64_t>(suppliers.size());
        }

        // a few suppliers take most of the purchases, in no particular order of code
        std::vector<size_t> popularity(suppliers.size());
        for (size_t i = 0; i < popularity.size(); ++i)
            popularity[i] = i;
        // A Fisher-Yates shuffle, so that the most frequently chosen suppliers are not the lowest
        // codes.
        for (size_t i = popularity.size() - 1; i > 0; --i)
            std::swap(popularity[i], popularity[static_cast<size_t>(rng.below(static_cast<std::int64_t>(i + 1)))]);

        Inserter order(handle,
                       "INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                       "CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_CRIACAO, APROVADO, DATA_APROVADO, VALOR_TOTAL, ENVIADA, "
                       "ANO_PROCESSO, NUMERO_PROCESSO, PREVISAO_ENTREGA, USUARIO_CRIACAO, FRETE, DESCONTO, TIPO_DESCONTO, "
                       "ACRESCIMOS, TIPO_ACRESCIMO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                       "?15, ?16, ?17, ?18, ?19)");
        Inserter item(handle,
                      "INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, CODIGO_MATERIAL, "
                      "DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        const std::array<double, 7> ipiRates{0, 0, 0, 4.5, 5, 10, 15};
        const std::array<const char *, 3> creators{"COMPRAS", "ANALISTA", "ORVIX"};
        const QDateTime yearStart(QDate(options.year, 1, 1), QTime(0, 0));
        const int daysInYear = QDate(options.year, 1, 1).daysInYear();

        std::int64_t number = 0;
        while (summary.items < targetItems) {
            ++number;
            const double pickCompany = rng.unit();
            double acc = 0;
            int company = companies.back().code;
            for (const Company &c : companies) {
                acc += c.weight;
                // Picks a company by cumulative weights 0.5, 0.75, 0.9 and 1.0: a draw of 0.8
                // gives company 3. The default of the last company covers a draw that the
                // floating-point sum never passes.
                if (pickCompany < acc) {
                    company = c.code;
                    break;
                }
            }
            const double u = rng.unit();
            const Supplier &supplier = suppliers[popularity[static_cast<size_t>(
                std::min<double>(u * u * u * static_cast<double>(suppliers.size()), static_cast<double>(suppliers.size() - 1)))]];
            // Creation falls on a random day of the year, between 07:00:00 and 18:59:59.
            const QDateTime created = yearStart.addDays(rng.below(daysInYear)).addSecs(7 * 3600 + rng.below(12 * 3600));
            const bool approved = rng.chance(0.88);
            QString approvedAt;
            // Unapproved orders, about 12%, and about 4% of approved orders keep a null QString
            // here and get a NULL approval date.
            if (approved && !rng.chance(0.04)) // some approvals were recorded without a date
                approvedAt = dateTime(created.addDays(rng.below(8)).addSecs(rng.below(6 * 3600)));

            // items
            const int itemCount = 1 + static_cast<int>(rng.below(15));
            double itemsTotal = 0, ipiTotal = 0;
            for (int seq = 1; seq <= itemCount; ++seq) {
                const Material &m = rng.pick(kMaterials);
                // cheap materials are bought by the hundred, motors one or two at a time
                const bool countable = QByteArray(m.unit) == "UN" || QByteArray(m.unit) == "PAR";
                // For a screw at 0.38, 3000/0.38 is about 7894, which is clamped to 800, so 1 to
                // 800 units are ordered. For sheet steel at 9.8 per KG the limit is about 306.1,
                // and the weight is drawn with one decimal between 1 and about 307.1.
                const double most = std::clamp(3000.0 / m.price, 1.0, 800.0);
                const double quantity = countable ? static_cast<double>(1 + rng.below(static_cast<std::int64_t>(most)))
                                                  : std::round((1 + rng.unit() * most) * 10) / 10;
                const double unitPrice = cents(m.price * supplier.scale * (0.8 + rng.unit() * 0.4));
                const double ipi = rng.pick(ipiRates);
                double total = cents(quantity * unitPrice);
                if (rng.chance(0.08)) // a negotiated rebate on the item
                    total = cents(total * 0.95);
                itemsTotal += total;
                // IPI is taken on quantity times unit price before any rebate. Because a rate of 0
                // appears three times among seven, about 3 in 7 items pay none.
                ipiTotal += cents(quantity * unitPrice * ipi / 100);
                item.bind(1, options.year).bind(2, number).bind(3, seq).bind(4, 1 + rng.below(5000))
                    .bind(5, QString::fromUtf8(m.description)).bind(6, QString::fromLatin1(m.unit))
                    .bind(7, quantity).bind(8, unitPrice).bind(9, ipi).bind(10, total);
                item.run();
                // Orders continue until this count reaches the target, so the last order can go
                // past it by up to 14 items.
                ++summary.items;
            }

            // freight, discount and surcharge, each by amount or by percent
            const double f = rng.unit();
            // About 2% of orders write NULL freight, and those orders count 0 freight in their
            // value. A further 55% have freight 0, and the rest have 20 to about 1520.
            const bool nullFreight = f < 0.02;
            const double freight = f < 0.57 ? 0.0 : cents(20 + rng.unit() * 1500);
            double discount = 0, surcharge = 0;
            QString discountType = QStringLiteral("V"), surchargeType = QStringLiteral("V");
            const double d = rng.unit();
            if (d < 0.2) {
                discountType = QStringLiteral("P");
                // Percent discounts run from 0.5 to 15 in steps of 0.5. Percent surcharges below
                // run from 0.5 to 5.
                discount = static_cast<double>(1 + rng.below(30)) / 2;
            } else if (d < 0.35) {
                discount = cents(10 + rng.unit() * 0.05 * itemsTotal);
            } else if (d < 0.38) {
                // A null type is bound as NULL. The discount stays 0 and the value is computed as
                // by amount.
                discountType = QString(); // older orders carry no type
            }
            const double s = rng.unit();
            if (s < 0.08) {
                surchargeType = QStringLiteral("P");
                surcharge = static_cast<double>(1 + rng.below(10)) / 2;
            } else if (s < 0.15) {
                surcharge = cents(5 + rng.unit() * 300);
            }
            const double withTax = itemsTotal + ipiTotal;
            // Percentages apply to the items plus IPI, not to freight. For example, items 1000 and
            // IPI 50 with a 10 percent discount and nothing else give 1050 - 105 = 945.
            const double value = cents(withTax + freight - (discountType == QLatin1String("P") ? withTax * discount / 100 : discount)
                                       + (surchargeType == QLatin1String("P") ? withTax * surcharge / 100 : surcharge));

            order.bind(1, options.year).bind(2, number).bind(3, company).bind(4, supplier.code)
                .bind(5, created.date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))).bind(6, dateTime(created))
                .bind(7, QString::fromLatin1(approved ? "S" : "N")).bind(8, approvedAt).bind(9, value)
                .bind(10, QString::fromLatin1(approved && rng.chance(0.9) ? "S" : "N"));
            // Columns 11 and 12, like every other parameter, are set on each order, so no value
            // bound for a previous row can remain on this one.
            if (rng.chance(0.3))
                order.bind(11, options.year).bind(12, 1 + rng.below(900));
            else
                order.null(11).null(12);
            order.bind(13, dateTime(created.addDays(7 + rng.below(40))))
                .bind(14, QString::fromLatin1(creators[static_cast<size_t>(rng.below(3))]));
            if (nullFreight)
                order.null(15);
            else
                order.bind(15, freight);
            order.bind(16, discount).bind(17, discountType).bind(18, surcharge).bind(19, surchargeType);
            order.run();
            ++summary.orders;
        }

        {
            Inserter ins(handle, "INSERT INTO orvix_fis.INCONSISTENCIA_DETECTADA (CODIGO_EMPRESA, DATA, ESPECIE, CHAVE, "
                                 "DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            const std::array<std::array<const char *, 3>, 3> found{{
                {"NFE", "Conta contábil não informada para o fornecedor", "Fornecedor sem conta de passivo"},
                {"OC", "Centro de custo inativo", "O centro de custo da ordem de compra está inativo"},
                {"NFE", "Histórico padrão inexistente", "Histórico padrão 114 não cadastrado"},
            }};
            int n = 0;
            for (const auto &[kind, key, text] : found) {
                ++n;
                // The three rows are dated on the 3rd, 6th and 9th of January, with documents
                // 1001, 1002 and 1003 of the year.
                ins.bind(1, 1).bind(2, QStringLiteral("%1-01-%2 00:00:00").arg(options.year).arg(n * 3, 2, 10, QLatin1Char('0')))
                    .bind(3, QString::fromLatin1(kind)).bind(4, QString::fromUtf8(key))
                    .bind(5, QStringLiteral("%1/%2").arg(1000 + n).arg(options.year))
                    .bind(6, QString::fromUtf8(text));
                ins.run();
            }
        }
        db::ExecSqlite(handle, "COMMIT");
    } catch (...) {
        // The ROLLBACK result is ignored, and the original exception is rethrown to the caller.
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Runs after the commit, so the query planner's statistics reflect the new rows.
    db::ExecSqlite(handle, "ANALYZE orvix_mat");
    return summary;
}

} // namespace hostdb
