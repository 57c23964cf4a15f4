/*
 * Builds the shared declarations of the fifteen tables that the dictionary instantiates on each
 * thread: their drivers, external names, record layouts and keys. Each getter initialises a
 * function-local static once, on first call, and tableDecls lists them in the order that
 * ThreadDictionary and Dictionary::at index by. SQL tables get their fields appended through the
 * layout's add calls. The payroll employee file, the Reloj file and the clock text file get fields
 * at fixed byte offsets through at, with group and overlay links given as field numbers. The
 * payroll employee file is declared twice from a single builder.
 */
#include "attendance/dictionary/tables.h"

#include <string>
#include <utility>

#include "attendance/dictionary/clock_file.h"
#include "platform/core/text.h"

namespace attendance {

using data::DriverKind;
using data::FieldKind;
using data::kDuplicates;
using data::kNoCase;
using data::kOptional;
using data::kPrimary;
using data::kUnique;
using data::OwnerRole;
using data::RecordLayout;
using data::TableDecl;

namespace {

// A field at an offset that another system's file format fixes.
void at(RecordLayout& l, std::string label, FieldKind kind, std::size_t offset, std::size_t size,
        std::string picture, int group, int overlays) {
    // group is the 1-based number of the enclosing group field, and overlays is the field whose
    // bytes this one also covers; 0 means none. In the payroll layout, SERVIC_SUE has group 1
    // (COD1_SUE) and RCOD1_SUE overlays field 1, so both read bytes 0 to 3.
    data::FieldDecl f;
    f.label = std::move(label);
    f.kind = kind;
    f.offset = offset;
    f.size = size;
    f.picture = std::move(picture);
    f.group = group;
    f.overlays = overlays;
    l.addAt(std::move(f));
}

// The payroll system writes the texts of its files in its OEM code page, 850: every text field
// of its records says so, and the driver hands the program their Windows-1252 form.
constexpr int kPayrollCodePage = 850;
void payrollTexts(RecordLayout& l) {
    // Fields are numbered from 1 to fieldCount(). Group fields such as COD1_SUE are skipped, so
    // only String fields get the code page.
    for (std::size_t f = 1; f <= l.fieldCount(); ++f)
        if (l.field(static_cast<int>(f)).kind == FieldKind::String) l.setCodePage(static_cast<int>(f), kPayrollCodePage);
}

// An empty description stands for "PREFIX:LABEL", as the table declaration fills it in.
void addKey(TableDecl& d, std::string label, std::vector<int> components, unsigned attributes,
            std::string description = {}, std::vector<std::string> absent = {}) {
    // components are field numbers in key order. absent is stored as the key's absentValues, and
    // an empty list leaves none.
    data::KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(components);
    k.attributes = attributes;
    k.description = std::move(description);
    k.absentValues = std::move(absent);
    d.addKey(std::move(k));
}

// The payroll system's employee file, declared twice over one physical file (two independent
// record buffers): both declarations have the same layout and keys, only the label and the
// prefix differ. EMP2's field and key numbers equal EPD's.
TableDecl payrollEmployeeDecl(std::string label, const std::string& prefix) {
    // Offsets run contiguously from 0 up to AUTOEX_SUE at 250, so a record is 251 bytes.
    // createWhenMissing is false, so the program never creates this file.
    TableDecl d;
    d.label = std::move(label);
    d.driver = DriverKind::KeyedFile;
    d.externalName = "g:\\pers\\emplea.dat";
    d.createWhenMissing = false;
    RecordLayout l(prefix);
    // COD1_SUE covers bytes 0 to 3: a one-character service and a three-character number.
    // RCOD1_SUE reads the same four bytes as one text, which is the form KEY1_SUE and the TARJETA
    // check use; for example, service 1 and number 023 read as "1023".
    at(l, "COD1_SUE", FieldKind::Group, 0, 4, "", 0, 0);
    at(l, "SERVIC_SUE", FieldKind::String, 0, 1, "@n01", 1, 0);
    at(l, "LEGAJO_SUE", FieldKind::String, 1, 3, "@n03", 1, 0);
    at(l, "RCOD1_SUE", FieldKind::String, 0, 4, "@n04", 0, 1);
    // COD2_SUE spans bytes 4 to 7, split into one, two and one characters. COD3_SUE spans bytes 8
    // to 22 and holds three five-character card numbers at 8, 13 and 18.
    at(l, "COD2_SUE", FieldKind::Group, 4, 4, "", 0, 0);
    at(l, "TIPO_SUE", FieldKind::String, 4, 1, "@n01", 5, 0);
    at(l, "SECTOR_SUE", FieldKind::String, 5, 2, "@n02", 5, 0);
    at(l, "SECCION_SUE", FieldKind::String, 7, 1, "@n01", 5, 0);
    at(l, "COD3_SUE", FieldKind::Group, 8, 15, "", 0, 0);
    at(l, "NROTAR1_SUE", FieldKind::String, 8, 5, "@n05", 9, 0);
    at(l, "NROTAR2_SUE", FieldKind::String, 13, 5, "@N05", 9, 0);
    at(l, "NROTAR3_SUE", FieldKind::String, 18, 5, "@N05", 9, 0);
    at(l, "CCOSTO_SUE", FieldKind::String, 23, 2, "@n02", 0, 0);
    at(l, "USUA_SUE", FieldKind::String, 25, 11, "@n011", 0, 0);
    at(l, "FAMI_SUE", FieldKind::String, 36, 2, "@n02", 0, 0);
    at(l, "SEGURO_SUE", FieldKind::String, 38, 1, "@n01", 0, 0);
    at(l, "LICEN_SUE", FieldKind::String, 39, 3, "@n03", 0, 0);
    at(l, "JUBI_SUE", FieldKind::String, 42, 2, "@n02", 0, 0);
    at(l, "NOMBRE_SUE", FieldKind::String, 44, 30, "", 0, 0);
    at(l, "DOMICI_SUE", FieldKind::String, 74, 25, "", 0, 0);
    at(l, "LOCALI_SUE", FieldKind::String, 99, 20, "", 0, 0);
    at(l, "SEXO_SUE", FieldKind::String, 119, 1, "", 0, 0);
    at(l, "NACION_SUE", FieldKind::String, 120, 1, "", 0, 0);
    at(l, "TIPODOC_SUE", FieldKind::String, 121, 2, "", 0, 0);
    at(l, "CUIL_SUE", FieldKind::String, 123, 11, "@n011", 0, 0);
    at(l, "FEING1_SUE", FieldKind::String, 134, 6, "@n06", 0, 0);
    at(l, "FEING2_SUE", FieldKind::String, 140, 6, "@n06", 0, 0);
    at(l, "FEING3_SUE", FieldKind::String, 146, 6, "@n06", 0, 0);
    at(l, "FEING4_SUE", FieldKind::String, 152, 6, "@n06", 0, 0);
    at(l, "FENACI_SUE", FieldKind::String, 158, 6, "@n06", 0, 0);
    at(l, "FEBAJA_SUE", FieldKind::String, 164, 6, "@n06", 0, 0);
    at(l, "CCATEG_SUE", FieldKind::String, 170, 2, "", 0, 0);
    at(l, "SALARI_SUE", FieldKind::String, 172, 10, "", 0, 0);
    at(l, "RETEN_SUE", FieldKind::String, 182, 10, "", 0, 0);
    at(l, "NOBRSO_SUE", FieldKind::String, 192, 8, "@n08", 0, 0);
    at(l, "COBRSO_SUE", FieldKind::String, 200, 2, "@n02", 0, 0);
    at(l, "CJUBIL_SUE", FieldKind::String, 202, 1, "@n01", 0, 0);
    at(l, "ACTIVO_SUE", FieldKind::String, 203, 1, "", 0, 0);
    at(l, "COBRO_SUE", FieldKind::String, 204, 1, "@n01", 0, 0);
    at(l, "CONVEN_SUE", FieldKind::String, 205, 1, "@n01", 0, 0);
    at(l, "ANTCAT_SUE", FieldKind::String, 206, 6, "@n06", 0, 0);
    at(l, "CARGO_SUE", FieldKind::String, 212, 30, "", 0, 0);
    at(l, "PORBAE_SUE", FieldKind::String, 242, 5, "@n05v2", 0, 0);
    at(l, "TIPSEM_SUE", FieldKind::String, 247, 1, "", 0, 0);
    at(l, "TTURNO_SUE", FieldKind::String, 248, 1, "", 0, 0);
    at(l, "CTURNO_SUE", FieldKind::String, 249, 1, "", 0, 0);
    at(l, "AUTOEX_SUE", FieldKind::String, 250, 1, "", 0, 0);
    // Must run after every field is added, since it walks the field count as it stands.
    payrollTexts(l);
    d.layout = std::move(l);
    // The primary key is the four-character employee code, which TARJETA's field check and
    // relation look up.
    addKey(d, "KEY1_SUE", {EPD::RCOD1_SUE}, kPrimary | kNoCase | kOptional, "Servicio Legajo");
    // The three card keys are unique, and each lists five zeros, the full width of an NROTAR
    // field, as its absent value. The descriptions of the second and third keys carry the prefix,
    // so EMPLEA2 gets "EMP2:KeyT2_Sue".
    addKey(d, "KEYT1_SUE", {EPD::NROTAR1_SUE}, kUnique | kNoCase | kOptional, "x tarjeta1", {"00000"});
    addKey(d, "KEYT2_SUE", {EPD::NROTAR2_SUE}, kUnique | kNoCase | kOptional, prefix + ":KeyT2_Sue", {"00000"});
    addKey(d, "KEYT3_SUE", {EPD::NROTAR3_SUE}, kUnique | kNoCase | kOptional, prefix + ":KeyT3_Sue", {"00000"});
    addKey(d, "KEY4_SUE", {EPD::NOMBRE_SUE}, kDuplicates | kNoCase | kOptional, prefix + ":key4_sue");
    return d;
}

}  // namespace

const TableDecl& emplea2Decl() {
    // EMPLEA2 comes first in declaration order, so init builds its managers last, after Emplea's,
    // which they alias.
    static const TableDecl decl = payrollEmployeeDecl("EMPLEA2", "EMP2");
    return decl;
}

const TableDecl& tarjetaDecl() {
    // The immediately invoked lambda builds the whole declaration in one initialiser; C++ runs it
    // once, even when several threads reach the getter together.
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "TARJETA";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.TARJETA";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("TAR");
        l.addShort("TAR_Legajo", "TAR_Legajo");
        l.addShort("TAR_Reloj", "TAR_Reloj");
        l.addShort("TAR_Codigo", "TAR_Codigo");
        l.addString("TAR_OBSERVACIONES", 50, "TAR_OBSERVACIONES");
        d.layout = std::move(l);
        // The primary key covers employee, clock and card code. IX_Reloj_Tarjeta makes a card code
        // unique within a clock.
        addKey(d, "PK_TARJETA", {TAR::TAR_Legajo, TAR::TAR_Reloj, TAR::TAR_Codigo}, kPrimary);
        // This is the key the EMPLEADOS relation declaration links EMP_Legajo through.
        addKey(d, "FK_TARJETA_EMPLEADOS", {TAR::TAR_Legajo}, kDuplicates);
        addKey(d, "IX_Reloj", {TAR::TAR_Reloj}, kDuplicates);
        addKey(d, "IX_Reloj_Tarjeta", {TAR::TAR_Reloj, TAR::TAR_Codigo}, kUnique | kNoCase | kOptional);
        return d;
    }();
    return decl;
}

const TableDecl& sedeRelojEmpDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "SEDE_RELOJ_EMP";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.\"SEDE_RELOJ_EMP\"";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("SED2");
        l.addShort("SRL_Sede", "SRL_Sede");
        l.addShort("SRL_Lugar", "SRL_Lugar");
        l.addShort("SRL_Legajo", "SRL_Legajo");
        d.layout = std::move(l);
        // The three single-field keys are the ones the SEDE_RELOJ, LUGAR, EMPLEADOS and Emplea
        // relation declarations name.
        addKey(d, "PK_SEDE_RELOJ_EMP", {SED2::SRL_Sede, SED2::SRL_Lugar, SED2::SRL_Legajo}, kPrimary);
        addKey(d, "FK_SEDE_RELOJ_EMP_SEDE_RELOJ1", {SED2::SRL_Sede}, kDuplicates);
        addKey(d, "FK_SEDE_RELOJ_EMP_LUGAR1", {SED2::SRL_Lugar}, kDuplicates);
        addKey(d, "FK_SEDE_RELOJ_EMP_EMPLEADOS1", {SED2::SRL_Legajo}, kDuplicates);
        return d;
    }();
    return decl;
}

const TableDecl& sedeRelojDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "SEDE_RELOJ";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.\"SEDE_RELOJ\"";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("SED");
        l.addShort("SED_Codigo", "SED_Codigo");
        l.addString("SED_Descripcion", 50, "SED_Descripcion");
        l.addShort("SED_Reloj", "SED_Reloj");
        d.layout = std::move(l);
        // PK_SEDE_RELOJ is the key that TARJETA, LGRELOJ and the SEDE_RELOJ_EMP site check look
        // sites up by.
        addKey(d, "PK_SEDE_RELOJ", {SED::SED_Codigo}, kPrimary);
        addKey(d, "IX_Descripcion", {SED::SED_Descripcion}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_Reloj_6B24EA82", {SED::SED_Reloj}, kDuplicates);
        // New rows take their code through the primary key's numbering, as LUGAR and HISRELOJ do.
        d.autoNumberKey = SED::PK_SEDE_RELOJ;
        return d;
    }();
    return decl;
}

const TableDecl& lugarDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "LUGAR";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.LUGAR";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("LUG");
        l.addShort("LUG_Codigo", "LUG_Codigo");
        l.addString("LUG_Descripcion", 50, "LUG_Descripcion");
        l.addDateTime("LUG_Hora_Entrada", "LUG_HORA_ENTRADA_GROUP", "LUG_HORA_ENTRADA_DATE", "LUG_HORA_ENTRADA_TIME", "LUG_Hora_Entrada");
        l.addDateTime("LUG_Hora_Salida", "LUG_HORA_SALIDA_GROUP", "LUG_HORA_SALIDA_DATE", "LUG_HORA_SALIDA_TIME", "LUG_Hora_Salida");
        l.addShort("LUG_SEDE", "LUG_SEDE");
        l.addString("LUG_EMAIL", 30, "LUG_EMAIL");
        d.layout = std::move(l);
        addKey(d, "PK_LUGAR", {LUG::LUG_Codigo}, kPrimary);
        addKey(d, "IX_Descripcion", {LUG::LUG_Descripcion}, kDuplicates);
        // IX_SEDE is the key through which SEDE_RELOJ relates to its places, with Restrict rules.
        addKey(d, "IX_SEDE", {LUG::LUG_SEDE}, kDuplicates | kNoCase | kOptional);
        d.autoNumberKey = LUG::PK_LUGAR;
        return d;
    }();
    return decl;
}

const TableDecl& sedeiniDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "SEDEINI";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.SEDEINI";
        // SEDEINI is the only table here under the Settings owner role, while still in the
        // Personal database.
        d.owner = OwnerRole::Settings;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("SEI");
        l.addShort("SEI_Sede", "SEI_Sede");
        l.addShort("SEI_Reloj", "SEI_Reloj");
        l.addString("SEI_RutaRegis", 50, "SEI_RutaRegis");
        l.addString("SEI_NombreRegis", 50, "SEI_NombreRegis");
        l.addString("SEI_LeerReloj", 1, "SEI_LeerReloj");
        l.addString("SEI_Modificar_Datos", 1, "SEI_Modificar_Datos");
        l.addString("SEI_Sacar_Partes", 1, "SEI_Sacar_Partes");
        l.addString("SEI_Armar_Partes", 1, "SEI_Armar_Partes");
        d.layout = std::move(l);
        // One row per site; SEDE_RELOJ relates SED_Codigo to SEI_Sede through this key.
        addKey(d, "PK_SEDEINI", {SEI::SEI_Sede}, kPrimary);
        addKey(d, "KEY__WA_Sys_SED_Reloj_2180FB33", {SEI::SEI_Reloj}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_RutaRegis_2180FB33", {SEI::SEI_RutaRegis}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_NombreRegis_2180FB33", {SEI::SEI_NombreRegis}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_LeerReloj_2180FB33", {SEI::SEI_LeerReloj}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_Modificar_Datos_2180FB33", {SEI::SEI_Modificar_Datos}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_Sacar_Partes_2180FB33", {SEI::SEI_Sacar_Partes}, kDuplicates);
        addKey(d, "KEY__WA_Sys_SED_Armar_Partes_2180FB33", {SEI::SEI_Armar_Partes}, kDuplicates);
        return d;
    }();
    return decl;
}

const TableDecl& empleadosDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "EMPLEADOS";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.EMPLEADOS";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("EMP");
        l.addShort("EMP_Legajo", "EMP_Legajo");
        l.addShort("EMP_Servicio", "EMP_Servicio");
        l.addShort("EMP_Sector", "EMP_Sector");
        l.addShort("EMP_Seccion", "EMP_Seccion");
        l.addString("EMP_Nombre", 50, "EMP_Nombre");
        l.addString("EMP_Calle", 20, "EMP_Calle");
        l.addShort("EMP_Numero", "EMP_Numero");
        l.addString("EMP_Piso", 10, "EMP_Piso");
        l.addString("EMP_Dpto", 10, "EMP_Dpto");
        l.addShort("EMP_Localidad", "EMP_Localidad");
        l.addString("EMP_Telefono", 10, "EMP_Telefono");
        l.addString("EMP_Celular", 10, "EMP_Celular");
        l.addString("EMP_Sexo", 1, "EMP_Sexo");
        l.addString("EMP_Cuil", 11, "EMP_Cuil");
        l.addString("EMP_Nacionalidad", 1, "EMP_Nacionalidad");
        l.addByte("EMP_Tipo_Documento", "EMP_Tipo_Documento");
        l.addString("EMP_NDocumento", 10, "EMP_NDocumento");
        l.addDateTime("EMP_Fecha_Ingreso", "EMP_FECHA_INGRESO_GROUP", "EMP_FECHA_INGRESO_DATE", "EMP_FECHA_INGRESO_TIME", "EMP_Fecha_Ingreso");
        l.addDateTime("EMP_Fecha_Nacimiento", "EMP_FECHA_NACIMIENTO_GROUP", "EMP_FECHA_NACIMIENTO_DATE", "EMP_FECHA_NACIMIENTO_TIME", "EMP_Fecha_Nacimiento");
        l.addDateTime("EMP_Fecha_Base", "EMP_FECHA_BASE_GROUP", "EMP_FECHA_BASE_DATE", "EMP_FECHA_BASE_TIME", "EMP_Fecha_Base");
        l.addDateTime("EMP_Fecha_Base_Licencia", "EMP_FECHA_BASE_LICENCIA_GROUP", "EMP_FECHA_BASE_LICENCIA_DATE", "EMP_FECHA_BASE_LICENCIA_TIME", "EMP_Fecha_Base_Licencia");
        l.addDateTime("EMP_Fecha_Para_Ascenso", "EMP_FECHA_PARA_ASCENSO_GROUP", "EMP_FECHA_PARA_ASCENSO_DATE", "EMP_FECHA_PARA_ASCENSO_TIME", "EMP_Fecha_Para_Ascenso");
        l.addDateTime("EMP_Fecha_Baja", "EMP_FECHA_BAJA_GROUP", "EMP_FECHA_BAJA_DATE", "EMP_FECHA_BAJA_TIME", "EMP_Fecha_Baja");
        l.addShort("EMP_Convenio", "EMP_Convenio");
        l.addShort("EMP_Categoria", "EMP_Categoria");
        l.addShort("EMP_Cargo", "EMP_Cargo");
        l.addShort("EMP_Banco", "EMP_Banco");
        l.addShort("EMP_Tipo_Cuenta", "EMP_Tipo_Cuenta");
        l.addString("EMP_Numero_Cuenta", 20, "EMP_Numero_Cuenta");
        l.addString("EMP_TipoSemana", 1, "EMP_TipoSemana");
        l.addByte("EMP_HExtras", "EMP_HExtras");
        l.addDateTime("EMP_Fecha_Cambio_Categoria", "EMP_FECHA_CAMBIO_CATEGORIA_GROUP", "EMP_FECHA_CAMBIO_CATEGORIA_DATE", "EMP_FECHA_CAMBIO_CATEGORIA_TIME", "EMP_Fecha_Cambio_Categoria");
        l.addByte("EMP_Jubilacion", "EMP_Jubilacion");
        l.addByte("EMP_Ley19032", "EMP_Ley19032");
        l.addByte("EMP_Reparto", "EMP_Reparto");
        l.addShort("EMP_ObraSocial", "EMP_ObraSocial");
        l.addShort("EMP_Lugar", "EMP_Lugar");
        // EMP_Activo is the one-character field the EMPLEADOS file manager restricts.
        l.addString("EMP_Activo", 1, "EMP_ACTIVO");
        l.addLong("EMP_TARJETA", "EMP_TARJETA");
        d.layout = std::move(l);
        addKey(d, "IX_EMPLEADOS_NOM", {EMP::EMP_Nombre}, kDuplicates | kNoCase | kOptional);
        // The primary key orders by service first and number second. The expression index below
        // combines the same pair: service 1, number 23 gives 1023, the value the payroll code
        // "1023" holds.
        addKey(d, "PK_EMPLEADOS", {EMP::EMP_Servicio, EMP::EMP_Legajo}, kPrimary);
        // The daily sheet joins a place's assignments, which hold full employee numbers, on
        // service * 1000 + number.
        d.expressionIndexes.push_back({"IX_EMPLEADOS_NUMERO", "EMP_Servicio * 1000 + EMP_Legajo"});
        return d;
    }();
    return decl;
}

const TableDecl& relojDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "Reloj";
        // A keyed file like the payroll one, but created when missing; its text fields also get
        // the payroll code page.
        d.driver = DriverKind::KeyedFile;
        d.externalName = "g:\\pers\\relojes.dat";
        d.createWhenMissing = true;
        RecordLayout l("REL");
        // KGENERAL spans all 15 bytes. Inside it, FECHOTA covers the date at 0 to 5 and the time
        // at 6 to 9, followed by the clock at 10 and the card at 11 to 14.
        at(l, "KGENERAL", FieldKind::Group, 0, 15, "", 0, 0);
        at(l, "FECHOTA", FieldKind::Group, 0, 10, "", 1, 0);
        at(l, "FECHA", FieldKind::String, 0, 6, "@d11", 2, 0);
        at(l, "HORA_GROUP", FieldKind::Group, 6, 4, "", 2, 0);
        at(l, "HH", FieldKind::String, 6, 2, "@n02", 4, 0);
        at(l, "MM", FieldKind::String, 8, 2, "@n02", 4, 0);
        // HORA overlays field 4, HORA_GROUP, and reads bytes 6 to 9 as one time value, while HH
        // and MM split the same bytes.
        at(l, "HORA", FieldKind::String, 6, 4, "@T2.", 2, 4);
        at(l, "NRO_RELOJ", FieldKind::String, 10, 1, "@n01", 1, 0);
        at(l, "NRO_TARJETA", FieldKind::String, 11, 4, "@n04", 1, 0);
        payrollTexts(l);
        d.layout = std::move(l);
        // The primary key uses the HORA_GROUP group as a component, between the date and the card.
        addKey(d, "K_RELO", {REL::FECHA, REL::HORA_GROUP, REL::NRO_TARJETA}, kPrimary | kNoCase | kOptional, "Fecha Hora Tarjeta");
        addKey(d, "K_TARJETA", {REL::NRO_TARJETA}, kDuplicates | kNoCase | kOptional, "Por Tarjeta");
        return d;
    }();
    return decl;
}

const TableDecl& lgrelojDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "LGRELOJ";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.LGRELOJ";
        d.owner = OwnerRole::ClockLog;
        d.database = "personal";
        d.createWhenMissing = true;
        RecordLayout l("LGR");
        // NRELOJ is the integer that LGRELOJ's relation links to a site's SED_Codigo.
        l.addLong("NRELOJ", "NRELOJ");
        l.addDateTime("FECHAR", "FECHAR_GROUP", "FECHAR_DATE", "FECHAR_TIME", "FECHAR");
        d.layout = std::move(l);
        addKey(d, "IX_LGRELOJ", {LGR::NRELOJ}, kDuplicates);
        return d;
    }();
    return decl;
}

const TableDecl& horadevDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "HORADEV";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.\"HORADEV\"";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        // Not created when missing, so the table must already exist.
        d.createWhenMissing = false;
        RecordLayout l("HSD");
        l.addString("SERVILEG", 4, "SERVILEG");
        // The group is opened over field 1, SERVILEG, and splits its four characters into a
        // one-character service and a three-character number, the same split as the payroll
        // COD1_SUE that Emplea links to SERVILEG.
        l.beginGroup("RSERVILEG", 1);
        l.setPicture(l.addString("SERVICIO", 1), "@n1");
        l.setPicture(l.addString("LEGAJO", 3), "@n3");
        l.endGroup();
        l.addLong("FECHA", "FECHA");
        l.addLong("HDESDE", "HDESDE");
        l.addLong("HHASTA", "HHASTA");
        l.addString("TIPO", 1, "TIPO");
        l.addShort("MINUTOS", "MINUTOS");
        l.addString("OBSERVACION", 20, "OBSERVACION");
        // These four fields are written by the HORADEV stamps on every add or put, whatever the
        // caller put in them.
        l.addLong("FEC_ALTA", "FEC_ALTA");
        l.addLong("HOR_ALTA", "HOR_ALTA");
        l.addLong("FEC_MODIF", "FEC_MODIF");
        l.addLong("HOR_MODIF", "HOR_MODIF");
        d.layout = std::move(l);
        // One row per employee code, date and start time.
        addKey(d, "PK_HORADEV", {HSD::SERVILEG, HSD::FECHA, HSD::HDESDE}, kPrimary | kNoCase | kOptional);
        return d;
    }();
    return decl;
}

const TableDecl& hisrelojDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "HISRELOJ";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.HISRELOJ";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = false;
        RecordLayout l("HIS");
        l.addLong("HIS_id", "HIS_id");
        l.addShort("HIS_Reloj", "HIS_Reloj");
        l.addLong("HIS_Tarjeta", "HIS_Tarjeta");
        l.addString("HIS_Fecha", 10, "HIS_Fecha");
        l.addString("HIS_Hora", 5, "HIS_Hora");
        l.addString("HIS_Reloj1", 2, "HIS_Reloj1");
        l.addString("HIS_Reloj2", 2, "HIS_Reloj2");
        l.addShort("HIS_Legajo", "HIS_Legajo");
        l.addDateTime("HIS_Fecha_Date", "HIS_FECHA_DATE_GROUP", "HIS_FECHA_DATE_DATE", "HIS_FECHA_DATE_TIME", "HIS_Fecha_Date");
        d.layout = std::move(l);
        addKey(d, "PK_HISRELOJ", {HIS::HIS_id}, kPrimary);
        addKey(d, "IX_FECHA", {HIS::HIS_Fecha}, kDuplicates);
        addKey(d, "IX_Reloj_Tarjeta", {HIS::HIS_Reloj, HIS::HIS_Tarjeta}, kDuplicates);
        addKey(d, "IX_Reloj_Fecha_Tarjeta", {HIS::HIS_Reloj, HIS::HIS_Fecha, HIS::HIS_Tarjeta}, kDuplicates);
        // Apart from the primary key, this is the only unique key: a given clock, date, card and
        // time occur together in one row at most.
        addKey(d, "IX_Reloj_Fecha_Tarjeta_Hora", {HIS::HIS_Reloj, HIS::HIS_Fecha, HIS::HIS_Tarjeta, HIS::HIS_Hora}, kUnique);
        addKey(d, "IX_HISRELOJFechaD", {HIS::HIS_Reloj, HIS::HIS_Fecha_Date}, kDuplicates);
        addKey(d, "KEY__WA_Sys_HIS_Tarjeta_1CBC4616", {HIS::HIS_Tarjeta}, kDuplicates);
        addKey(d, "KEY__WA_Sys_HIS_Legajo_1CBC4616", {HIS::HIS_Legajo}, kDuplicates);
        addKey(d, "IX_HISRELOJ", {HIS::HIS_Fecha, HIS::HIS_Legajo, HIS::HIS_Hora}, kDuplicates);
        // HIS_id is numbered through the primary key on each add.
        d.autoNumberKey = HIS::PK_HISRELOJ;
        return d;
    }();
    return decl;
}

const TableDecl& tmpPersonalDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "TMP_Personal";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.\"TMP_Personal\"";
        // No database is set; the existing comment names where it comes from. No keys are declared
        // either.
        d.owner = OwnerRole::General;
        // The general database's name is the installation's: [Database.General] Database=.
        d.createWhenMissing = true;
        RecordLayout l("TPE");
        l.addCString("COL01", 51, "COL01");
        l.addCString("COL02", 51, "COL02");
        l.addCString("COL03", 51, "COL03");
        l.addCString("COL04", 51, "COL04");
        l.addCString("COL05", 51, "COL05");
        l.addCString("COL06", 51, "COL06");
        l.addCString("COL07", 51, "COL07");
        d.layout = std::move(l);
        return d;
    }();
    return decl;
}

const TableDecl& tmpRelojDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "TMPReloj";
        // The text driver reads one fixed-width line per record. fileName is a callable, so the
        // name is taken from clockFileName() whenever the driver asks for it, not when this
        // declaration is built.
        d.driver = DriverKind::Text;
        d.fileName = [] { return std::string(core::clip(clockFileName())); };
        d.createWhenMissing = true;
        RecordLayout l("TPR");
        // A line is 28 characters: the card at 0 to 4, the date at 6 to 15 as day, separator,
        // month, separator and four-digit year, the time at 17 to 21, and filler at 23 to 27, with
        // single spaces between them.
        at(l, "TARJETA", FieldKind::String, 0, 5, "@n05", 0, 0);
        at(l, "ESPACIO1", FieldKind::String, 5, 1, "", 0, 0);
        at(l, "FECHA", FieldKind::Group, 6, 10, "", 0, 0);
        at(l, "DIA", FieldKind::String, 6, 2, "@n02", 3, 0);
        at(l, "R1", FieldKind::String, 8, 1, "", 3, 0);
        at(l, "MES", FieldKind::String, 9, 2, "@n02", 3, 0);
        at(l, "R2", FieldKind::String, 11, 1, "", 3, 0);
        at(l, "ANO", FieldKind::String, 12, 4, "@n04", 3, 0);
        at(l, "ESPACIO2", FieldKind::String, 16, 1, "", 0, 0);
        // HHORA, HGRUPO and HORITA all cover bytes 17 to 21. HGRUPO and HORITA overlay field 10,
        // HHORA, and HGRUPO splits it into hours at 17 and 18, a separator at 19 and minutes at 20
        // and 21.
        at(l, "HHORA", FieldKind::String, 17, 5, "", 0, 0);
        at(l, "HGRUPO", FieldKind::Group, 17, 5, "", 0, 10);
        at(l, "GHH", FieldKind::String, 17, 2, "@n02", 11, 0);
        at(l, "GG", FieldKind::String, 19, 1, "", 11, 0);
        at(l, "GMM", FieldKind::String, 20, 2, "@n02", 11, 0);
        at(l, "HORITA", FieldKind::String, 17, 5, "@t1", 0, 10);
        at(l, "ESPACIO3", FieldKind::String, 22, 1, "", 0, 0);
        at(l, "RELLENO", FieldKind::String, 23, 5, "", 0, 0);
        d.layout = std::move(l);
        return d;
    }();
    return decl;
}

const TableDecl& tmpUsosMultiplesDecl() {
    static const TableDecl decl = [] {
        TableDecl d;
        d.label = "TMPUsosMultiples";
        d.driver = DriverKind::Sql;
        d.externalName = "dbo.TMPUsosMultiples";
        d.owner = OwnerRole::Personnel;
        d.database = "Personal";
        d.createWhenMissing = true;
        RecordLayout l("TUM");
        // COL01 is 101 bytes and the other 39 columns 51 bytes each. The primary key is the first
        // three columns.
        l.addCString("COL01", 101, "COL01");
        l.addCString("COL02", 51, "COL02");
        l.addCString("COL03", 51, "COL03");
        l.addCString("COL04", 51, "COL04");
        l.addCString("COL05", 51, "COL05");
        l.addCString("COL06", 51, "COL06");
        l.addCString("COL07", 51, "COL07");
        l.addCString("COL08", 51, "COL08");
        l.addCString("COL09", 51, "COL09");
        l.addCString("COL10", 51, "COL10");
        l.addCString("COL11", 51, "COL11");
        l.addCString("COL12", 51, "COL12");
        l.addCString("COL13", 51, "COL13");
        l.addCString("COL14", 51, "COL14");
        l.addCString("COL15", 51, "COL15");
        l.addCString("COL16", 51, "COL16");
        l.addCString("COL17", 51, "COL17");
        l.addCString("COL18", 51, "COL18");
        l.addCString("COL19", 51, "COL19");
        l.addCString("COL20", 51, "COL20");
        l.addCString("COL21", 51, "COL21");
        l.addCString("COL22", 51, "COL22");
        l.addCString("COL23", 51, "COL23");
        l.addCString("COL24", 51, "COL24");
        l.addCString("COL25", 51, "COL25");
        l.addCString("COL26", 51, "COL26");
        l.addCString("COL27", 51, "COL27");
        l.addCString("COL28", 51, "COL28");
        l.addCString("COL29", 51, "COL29");
        l.addCString("COL30", 51, "COL30");
        l.addCString("COL31", 51, "COL31");
        l.addCString("COL32", 51, "COL32");
        l.addCString("COL33", 51, "COL33");
        l.addCString("COL34", 51, "COL34");
        l.addCString("COL35", 51, "COL35");
        l.addCString("COL36", 51, "COL36");
        l.addCString("COL37", 51, "COL37");
        l.addCString("COL38", 51, "COL38");
        l.addCString("COL39", 51, "COL39");
        l.addCString("COL40", 51, "COL40");
        d.layout = std::move(l);
        addKey(d, "PK_TMPUsosMultiples", {TUM::COL01, TUM::COL02, TUM::COL03}, kPrimary);
        return d;
    }();
    return decl;
}

const TableDecl& empleaDecl() {
    // The same builder as EMPLEA2. Emplea comes last in declaration order, so init builds its
    // managers first, before EMPLEA2's managers alias them.
    static const TableDecl decl = payrollEmployeeDecl("Emplea", "EPD");
    return decl;
}
// This order is the index every thread's arrays and Dictionary::at use, and it must match Index in
// dictionary.cpp; for example, horadevDecl is at 9. Building the list calls every getter, so all
// fifteen declarations exist after the first call.
const std::vector<const TableDecl*>& tableDecls() {
    static const std::vector<const TableDecl*> all = {
        &emplea2Decl(),  &tarjetaDecl(),   &sedeRelojEmpDecl(), &sedeRelojDecl(),
        &lugarDecl(),    &sedeiniDecl(),   &empleadosDecl(),    &relojDecl(),
        &lgrelojDecl(),  &horadevDecl(),   &hisrelojDecl(),     &tmpPersonalDecl(),
        &tmpRelojDecl(), &tmpUsosMultiplesDecl(), &empleaDecl()};
    return all;
}

// A case-insensitive linear search: the first match wins, and nullptr is returned when no label
// matches.
const TableDecl* findTableDecl(std::string_view label) {
    for (const TableDecl* d : tableDecls())
        if (core::upper(d->label) == core::upper(label)) return d;
    return nullptr;
}

}  // namespace attendance
