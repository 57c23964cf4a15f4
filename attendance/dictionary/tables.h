// The program's fifteen tables: their declarations, shared by every thread, and the numbers
// of their fields and keys.
//
// Field numbers count from 1 in declaration order and key numbers from 0 in key order, under
// the names the declarations give them: TAR::TAR_Legajo is field 1 of TARJETA,
// TAR::IX_Reloj_Tarjeta its fourth key. A thread works on its own Table instances made from
// these declarations (dictionary.h).
#pragma once

#include <string_view>
#include <vector>

#include "platform/data/table.h"

namespace attendance {

// The tables in declaration order.
const data::TableDecl& emplea2Decl();
const data::TableDecl& tarjetaDecl();
const data::TableDecl& sedeRelojEmpDecl();
const data::TableDecl& sedeRelojDecl();
const data::TableDecl& lugarDecl();
const data::TableDecl& sedeiniDecl();
const data::TableDecl& empleadosDecl();
const data::TableDecl& relojDecl();
const data::TableDecl& lgrelojDecl();
const data::TableDecl& horadevDecl();
const data::TableDecl& hisrelojDecl();
const data::TableDecl& tmpPersonalDecl();
const data::TableDecl& tmpRelojDecl();
const data::TableDecl& tmpUsosMultiplesDecl();
// Emplea comes last, although EMPLEA2, declared first, uses its field and key numbers through EMP2
// below.
const data::TableDecl& empleaDecl();

// All fifteen, in declaration order (EMPLEA2 first, Emplea last).
const std::vector<const data::TableDecl*>& tableDecls();
// By label, without regard to case; nullptr for an unknown label.
const data::TableDecl* findTableDecl(std::string_view label);

// Emplea
namespace EPD {
// Emplea's field numbers run unbroken from 1 here to AUTOEX_SUE at 47; the key numbers that follow
// start again at 0.
inline constexpr int COD1_SUE = 1;
inline constexpr int SERVIC_SUE = 2;
inline constexpr int LEGAJO_SUE = 3;
// The ledger reads and writes the employee number here as four-digit text. It is written through
// the picture @n04, so 7 is stored as "0007". It is reset to "0000" when a typed number is missing
// or inactive, and a value of 0 counts as no employee chosen.
inline constexpr int RCOD1_SUE = 4;
inline constexpr int COD2_SUE = 5;
inline constexpr int TIPO_SUE = 6;
inline constexpr int SECTOR_SUE = 7;
inline constexpr int SECCION_SUE = 8;
inline constexpr int COD3_SUE = 9;
inline constexpr int NROTAR1_SUE = 10;
inline constexpr int NROTAR2_SUE = 11;
inline constexpr int NROTAR3_SUE = 12;
inline constexpr int CCOSTO_SUE = 13;
inline constexpr int USUA_SUE = 14;
inline constexpr int FAMI_SUE = 15;
inline constexpr int SEGURO_SUE = 16;
inline constexpr int LICEN_SUE = 17;
inline constexpr int JUBI_SUE = 18;
// The ledger's employee combo shows and edits this field with the picture @s30.
inline constexpr int NOMBRE_SUE = 19;
inline constexpr int DOMICI_SUE = 20;
inline constexpr int LOCALI_SUE = 21;
inline constexpr int SEXO_SUE = 22;
inline constexpr int NACION_SUE = 23;
inline constexpr int TIPODOC_SUE = 24;
inline constexpr int CUIL_SUE = 25;
inline constexpr int FEING1_SUE = 26;
inline constexpr int FEING2_SUE = 27;
inline constexpr int FEING3_SUE = 28;
inline constexpr int FEING4_SUE = 29;
inline constexpr int FENACI_SUE = 30;
inline constexpr int FEBAJA_SUE = 31;
inline constexpr int CCATEG_SUE = 32;
inline constexpr int SALARI_SUE = 33;
inline constexpr int RETEN_SUE = 34;
inline constexpr int NOBRSO_SUE = 35;
inline constexpr int COBRSO_SUE = 36;
inline constexpr int CJUBIL_SUE = 37;
// The ledger's employee list keeps a record when this field reads "S" or its RCOD1_SUE is 0. A
// typed number is accepted only when this field reads "S".
inline constexpr int ACTIVO_SUE = 38;
inline constexpr int COBRO_SUE = 39;
inline constexpr int CONVEN_SUE = 40;
inline constexpr int ANTCAT_SUE = 41;
inline constexpr int CARGO_SUE = 42;
inline constexpr int PORBAE_SUE = 43;
inline constexpr int TIPSEM_SUE = 44;
inline constexpr int TTURNO_SUE = 45;
inline constexpr int CTURNO_SUE = 46;
inline constexpr int AUTOEX_SUE = 47;
// The ledger orders its employee list by key 0. It also fetches by key 0 after putting a number
// into RCOD1_SUE.
inline constexpr int KEY1_SUE = 0;
inline constexpr int KEYT1_SUE = 1;
inline constexpr int KEYT2_SUE = 2;
inline constexpr int KEYT3_SUE = 3;
inline constexpr int KEY4_SUE = 4;
}  // namespace EPD

// EMPLEA2: the same record and keys as Emplea over the same file.
namespace EMP2 = EPD;

// TARJETA
namespace TAR {
// TARJETA has four fields, 1 to 4, and four keys, 0 to 3, with the primary key first.
inline constexpr int TAR_Legajo = 1;
inline constexpr int TAR_Reloj = 2;
inline constexpr int TAR_Codigo = 3;
inline constexpr int TAR_OBSERVACIONES = 4;
inline constexpr int PK_TARJETA = 0;
inline constexpr int FK_TARJETA_EMPLEADOS = 1;
inline constexpr int IX_Reloj = 2;
inline constexpr int IX_Reloj_Tarjeta = 3;
}  // namespace TAR

// SEDE_RELOJ_EMP
namespace SED2 {
// SEDE_RELOJ_EMP has three fields and four keys; key 0 is the primary key.
inline constexpr int SRL_Sede = 1;
inline constexpr int SRL_Lugar = 2;
inline constexpr int SRL_Legajo = 3;
inline constexpr int PK_SEDE_RELOJ_EMP = 0;
inline constexpr int FK_SEDE_RELOJ_EMP_SEDE_RELOJ1 = 1;
inline constexpr int FK_SEDE_RELOJ_EMP_LUGAR1 = 2;
inline constexpr int FK_SEDE_RELOJ_EMP_EMPLEADOS1 = 3;
}  // namespace SED2

// SEDE_RELOJ
namespace SED {
inline constexpr int SED_Codigo = 1;
inline constexpr int SED_Descripcion = 2;
inline constexpr int SED_Reloj = 3;
inline constexpr int PK_SEDE_RELOJ = 0;
// SED and LUG both have an IX_Descripcion equal to 1, but each numbers the keys of its own table,
// so the namespace must always be written.
inline constexpr int IX_Descripcion = 1;
// Key 2 of SEDE_RELOJ, under the name the declaration gives it.
inline constexpr int KEY__WA_Sys_SED_Reloj_6B24EA82 = 2;
}  // namespace SED

// LUGAR
namespace LUG {
// LUG_Hora_Entrada at 3 is followed by its group, date and time at 4 to 6, each numbered as a
// field. So LUG_Hora_Salida is 7, and its own three parts push LUG_SEDE to 11.
inline constexpr int LUG_Codigo = 1;
inline constexpr int LUG_Descripcion = 2;
inline constexpr int LUG_Hora_Entrada = 3;
inline constexpr int LUG_HORA_ENTRADA_GROUP = 4;
inline constexpr int LUG_HORA_ENTRADA_DATE = 5;
inline constexpr int LUG_HORA_ENTRADA_TIME = 6;
inline constexpr int LUG_Hora_Salida = 7;
inline constexpr int LUG_HORA_SALIDA_GROUP = 8;
inline constexpr int LUG_HORA_SALIDA_DATE = 9;
inline constexpr int LUG_HORA_SALIDA_TIME = 10;
inline constexpr int LUG_SEDE = 11;
inline constexpr int LUG_EMAIL = 12;
inline constexpr int PK_LUGAR = 0;
inline constexpr int IX_Descripcion = 1;
// LUGAR has three keys, 0 to 2, with the primary key first.
inline constexpr int IX_SEDE = 2;
}  // namespace LUG

// SEDEINI
namespace SEI {
// SEDEINI has eight fields and eight keys. Besides the primary key at 0, keys 1 to 7 carry in
// their names the names of fields 2 to 8.
inline constexpr int SEI_Sede = 1;
inline constexpr int SEI_Reloj = 2;
inline constexpr int SEI_RutaRegis = 3;
inline constexpr int SEI_NombreRegis = 4;
inline constexpr int SEI_LeerReloj = 5;
inline constexpr int SEI_Modificar_Datos = 6;
inline constexpr int SEI_Sacar_Partes = 7;
inline constexpr int SEI_Armar_Partes = 8;
inline constexpr int PK_SEDEINI = 0;
inline constexpr int KEY__WA_Sys_SED_Reloj_2180FB33 = 1;
inline constexpr int KEY__WA_Sys_SED_RutaRegis_2180FB33 = 2;
inline constexpr int KEY__WA_Sys_SED_NombreRegis_2180FB33 = 3;
inline constexpr int KEY__WA_Sys_SED_LeerReloj_2180FB33 = 4;
inline constexpr int KEY__WA_Sys_SED_Modificar_Datos_2180FB33 = 5;
inline constexpr int KEY__WA_Sys_SED_Sacar_Partes_2180FB33 = 6;
inline constexpr int KEY__WA_Sys_SED_Armar_Partes_2180FB33 = 7;
}  // namespace SEI

// EMPLEADOS
namespace EMP {
// EMPLEADOS has 60 field numbers and two keys.
inline constexpr int EMP_Legajo = 1;
inline constexpr int EMP_Servicio = 2;
inline constexpr int EMP_Sector = 3;
inline constexpr int EMP_Seccion = 4;
inline constexpr int EMP_Nombre = 5;
inline constexpr int EMP_Calle = 6;
inline constexpr int EMP_Numero = 7;
inline constexpr int EMP_Piso = 8;
inline constexpr int EMP_Dpto = 9;
inline constexpr int EMP_Localidad = 10;
inline constexpr int EMP_Telefono = 11;
inline constexpr int EMP_Celular = 12;
inline constexpr int EMP_Sexo = 13;
inline constexpr int EMP_Cuil = 14;
inline constexpr int EMP_Nacionalidad = 15;
inline constexpr int EMP_Tipo_Documento = 16;
inline constexpr int EMP_NDocumento = 17;
// Each of the six dates takes four numbers: the field, its group, its date and its time.
// EMP_Fecha_Ingreso uses 18 to 21, and the five dates through EMP_Fecha_Baja end at 41, so
// EMP_Convenio is 42.
inline constexpr int EMP_Fecha_Ingreso = 18;
inline constexpr int EMP_FECHA_INGRESO_GROUP = 19;
inline constexpr int EMP_FECHA_INGRESO_DATE = 20;
inline constexpr int EMP_FECHA_INGRESO_TIME = 21;
inline constexpr int EMP_Fecha_Nacimiento = 22;
inline constexpr int EMP_FECHA_NACIMIENTO_GROUP = 23;
inline constexpr int EMP_FECHA_NACIMIENTO_DATE = 24;
inline constexpr int EMP_FECHA_NACIMIENTO_TIME = 25;
inline constexpr int EMP_Fecha_Base = 26;
inline constexpr int EMP_FECHA_BASE_GROUP = 27;
inline constexpr int EMP_FECHA_BASE_DATE = 28;
inline constexpr int EMP_FECHA_BASE_TIME = 29;
inline constexpr int EMP_Fecha_Base_Licencia = 30;
inline constexpr int EMP_FECHA_BASE_LICENCIA_GROUP = 31;
inline constexpr int EMP_FECHA_BASE_LICENCIA_DATE = 32;
inline constexpr int EMP_FECHA_BASE_LICENCIA_TIME = 33;
inline constexpr int EMP_Fecha_Para_Ascenso = 34;
inline constexpr int EMP_FECHA_PARA_ASCENSO_GROUP = 35;
inline constexpr int EMP_FECHA_PARA_ASCENSO_DATE = 36;
inline constexpr int EMP_FECHA_PARA_ASCENSO_TIME = 37;
inline constexpr int EMP_Fecha_Baja = 38;
inline constexpr int EMP_FECHA_BAJA_GROUP = 39;
inline constexpr int EMP_FECHA_BAJA_DATE = 40;
inline constexpr int EMP_FECHA_BAJA_TIME = 41;
inline constexpr int EMP_Convenio = 42;
inline constexpr int EMP_Categoria = 43;
inline constexpr int EMP_Cargo = 44;
inline constexpr int EMP_Banco = 45;
inline constexpr int EMP_Tipo_Cuenta = 46;
inline constexpr int EMP_Numero_Cuenta = 47;
inline constexpr int EMP_TipoSemana = 48;
inline constexpr int EMP_HExtras = 49;
// The sixth date, 50 to 53, comes after the plain fields 42 to 49.
inline constexpr int EMP_Fecha_Cambio_Categoria = 50;
inline constexpr int EMP_FECHA_CAMBIO_CATEGORIA_GROUP = 51;
inline constexpr int EMP_FECHA_CAMBIO_CATEGORIA_DATE = 52;
inline constexpr int EMP_FECHA_CAMBIO_CATEGORIA_TIME = 53;
inline constexpr int EMP_Jubilacion = 54;
inline constexpr int EMP_Ley19032 = 55;
inline constexpr int EMP_Reparto = 56;
inline constexpr int EMP_ObraSocial = 57;
inline constexpr int EMP_Lugar = 58;
inline constexpr int EMP_Activo = 59;
inline constexpr int EMP_TARJETA = 60;
// The name index is key 0 and the primary key is key 1, because key numbers follow the
// declaration's key order, not which key is primary.
inline constexpr int IX_EMPLEADOS_NOM = 0;
inline constexpr int PK_EMPLEADOS = 1;
}  // namespace EMP

// Reloj
namespace REL {
// Reloj has nine field numbers and two keys: K_RELO at 0 and K_TARJETA at 1.
inline constexpr int KGENERAL = 1;
inline constexpr int FECHOTA = 2;
inline constexpr int FECHA = 3;
inline constexpr int HORA_GROUP = 4;
inline constexpr int HH = 5;
inline constexpr int MM = 6;
inline constexpr int HORA = 7;
inline constexpr int NRO_RELOJ = 8;
inline constexpr int NRO_TARJETA = 9;
inline constexpr int K_RELO = 0;
inline constexpr int K_TARJETA = 1;
}  // namespace REL

// LGRELOJ
namespace LGR {
// LGRELOJ has five field numbers and a single key, IX_LGRELOJ, at 0.
inline constexpr int NRELOJ = 1;
inline constexpr int FECHAR = 2;
inline constexpr int FECHAR_GROUP = 3;
inline constexpr int FECHAR_DATE = 4;
inline constexpr int FECHAR_TIME = 5;
inline constexpr int IX_LGRELOJ = 0;
}  // namespace LGR

// HORADEV
namespace HSD {
// The ledger primes each new row's SERVILEG with the Emplea buffer's RCOD1_SUE text. It ranges key
// 0 on that same text, so the list holds only that employee's rows.
inline constexpr int SERVILEG = 1;
inline constexpr int RSERVILEG = 2;
inline constexpr int SERVICIO = 3;
inline constexpr int LEGAJO = 4;
// Within key 0, the ledger's step locator moves through the rows by this field.
inline constexpr int FECHA = 5;
inline constexpr int HDESDE = 6;
inline constexpr int HHASTA = 7;
inline constexpr int TIPO = 8;
// The ledger keeps these signed minutes between -32767 and 32767, with the sign taken from TIPO. A
// 90-minute row of type "D" holds -90; of type "T", 90.
inline constexpr int MINUTOS = 9;
// The ledger deletes a row only when this field, as stored, equals "BORRAR" padded to 20
// characters. An empty observation on a row without times is filled with 20 question marks.
inline constexpr int OBSERVACION = 10;
inline constexpr int FEC_ALTA = 11;
inline constexpr int HOR_ALTA = 12;
inline constexpr int FEC_MODIF = 13;
inline constexpr int HOR_MODIF = 14;
// HORADEV's only key number, which orders the ledger's list.
inline constexpr int PK_HORADEV = 0;
}  // namespace HSD

// HISRELOJ
namespace HIS {
// HISRELOJ has twelve field numbers and nine keys, 0 to 8. HIS_Fecha_Date at 9 takes four numbers,
// with its group, date and time at 10 to 12.
inline constexpr int HIS_id = 1;
inline constexpr int HIS_Reloj = 2;
inline constexpr int HIS_Tarjeta = 3;
inline constexpr int HIS_Fecha = 4;
inline constexpr int HIS_Hora = 5;
inline constexpr int HIS_Reloj1 = 6;
inline constexpr int HIS_Reloj2 = 7;
inline constexpr int HIS_Legajo = 8;
inline constexpr int HIS_Fecha_Date = 9;
inline constexpr int HIS_FECHA_DATE_GROUP = 10;
inline constexpr int HIS_FECHA_DATE_DATE = 11;
inline constexpr int HIS_FECHA_DATE_TIME = 12;
inline constexpr int PK_HISRELOJ = 0;
inline constexpr int IX_FECHA = 1;
inline constexpr int IX_Reloj_Tarjeta = 2;
inline constexpr int IX_Reloj_Fecha_Tarjeta = 3;
inline constexpr int IX_Reloj_Fecha_Tarjeta_Hora = 4;
inline constexpr int IX_HISRELOJFechaD = 5;
inline constexpr int KEY__WA_Sys_HIS_Tarjeta_1CBC4616 = 6;
inline constexpr int KEY__WA_Sys_HIS_Legajo_1CBC4616 = 7;
// HISRELOJ's last key.
inline constexpr int IX_HISRELOJ = 8;
}  // namespace HIS

// TMP_Personal
namespace TPE {
// TMP_Personal has seven columns and no key number declared here.
inline constexpr int COL01 = 1;
inline constexpr int COL02 = 2;
inline constexpr int COL03 = 3;
inline constexpr int COL04 = 4;
inline constexpr int COL05 = 5;
inline constexpr int COL06 = 6;
inline constexpr int COL07 = 7;
}  // namespace TPE

// TMPReloj
namespace TPR {
// TMPReloj has seventeen field numbers and no key number.
inline constexpr int TARJETA = 1;
inline constexpr int ESPACIO1 = 2;
inline constexpr int FECHA = 3;
inline constexpr int DIA = 4;
inline constexpr int R1 = 5;
inline constexpr int MES = 6;
inline constexpr int R2 = 7;
inline constexpr int ANO = 8;
inline constexpr int ESPACIO2 = 9;
inline constexpr int HHORA = 10;
inline constexpr int HGRUPO = 11;
inline constexpr int GHH = 12;
inline constexpr int GG = 13;
inline constexpr int GMM = 14;
inline constexpr int HORITA = 15;
inline constexpr int ESPACIO3 = 16;
inline constexpr int RELLENO = 17;
}  // namespace TPR

// TMPUsosMultiples
namespace TUM {
// The ledger's total statement leaves its one result in COL01. The ledger reads it as text, clips
// it, turns it into minutes and shows them as hours and minutes.
inline constexpr int COL01 = 1;
inline constexpr int COL02 = 2;
inline constexpr int COL03 = 3;
inline constexpr int COL04 = 4;
inline constexpr int COL05 = 5;
inline constexpr int COL06 = 6;
inline constexpr int COL07 = 7;
inline constexpr int COL08 = 8;
inline constexpr int COL09 = 9;
inline constexpr int COL10 = 10;
inline constexpr int COL11 = 11;
inline constexpr int COL12 = 12;
inline constexpr int COL13 = 13;
inline constexpr int COL14 = 14;
inline constexpr int COL15 = 15;
inline constexpr int COL16 = 16;
inline constexpr int COL17 = 17;
inline constexpr int COL18 = 18;
inline constexpr int COL19 = 19;
inline constexpr int COL20 = 20;
inline constexpr int COL21 = 21;
inline constexpr int COL22 = 22;
inline constexpr int COL23 = 23;
inline constexpr int COL24 = 24;
inline constexpr int COL25 = 25;
inline constexpr int COL26 = 26;
inline constexpr int COL27 = 27;
inline constexpr int COL28 = 28;
inline constexpr int COL29 = 29;
inline constexpr int COL30 = 30;
inline constexpr int COL31 = 31;
inline constexpr int COL32 = 32;
inline constexpr int COL33 = 33;
inline constexpr int COL34 = 34;
inline constexpr int COL35 = 35;
inline constexpr int COL36 = 36;
inline constexpr int COL37 = 37;
inline constexpr int COL38 = 38;
inline constexpr int COL39 = 39;
inline constexpr int COL40 = 40;
// The only key number given for TMPUsosMultiples.
inline constexpr int PK_TMPUsosMultiples = 0;
}  // namespace TUM

}  // namespace attendance
