-- The demo rows: 3,000 customers, contacts for the first 100 of them, the
-- numbering definition of KUNDEN and one saved window size.

EXECUTE PROCEDURE DEMO_FILL_KUNDEN (1, 3000);

-- Contacts: customer n has MOD(n, 4) of them.
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE VARIABLE K INTEGER;
  DECLARE VARIABLE L INTEGER;
BEGIN
  K = 1;
  WHILE (K <= 100) DO
  BEGIN
    L = 1;
    WHILE (L <= MOD(K, 4)) DO
    BEGIN
      INSERT INTO KONTAKTE (KDNR, LFDNR, DATUM, ART, NOTIZ, AENDBED, AENDDATUM)
        VALUES (:K, :L, CAST('01.03.2024' AS DATE) + :K * 3 + :L,
                DECODE(MOD(:K + :L, 3), 0, 'Telefon', 1, 'Besuch', 'E-Mail'),
                'Gespräch Nr. ' || :L || ' mit Kunde ' || :K, 'DEMO',
                CAST('01.03.2024' AS DATE) + :K * 3 + :L);
      L = L + 1;
    END
    K = K + 1;
  END
END^
SET TERM ; ^

INSERT INTO KVRDEF (Satzart, Ind1, F2, W1, W2, W3, W4, Bezeichnung)
  VALUES ('TI', 'KUNDEN', 'KDNR', '1', '999999', '3000', '1', 'Kundennummern');

INSERT INTO USERTABLE (PROGRAMM, BEDIENERNR, Bildschirm)
  VALUES ('zaDuruvadev', 'DEMO', 'Kunden.GBTN=100,80,640,420');
