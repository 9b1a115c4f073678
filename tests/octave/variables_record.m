function b = variables_record (description, varType, units, varSize)
  % The 36 bytes of a held record described once, from zero: description at
  % offset 0, varType at 22, units at 24 (each text with its zero), varSize
  % at 34 (little-endian).
  b = zeros (1, 36, 'uint8');
  b(1:numel (description)) = uint8 (description);
  b(23) = varType;
  b(25:24 + numel (units)) = uint8 (units);
  b(35:36) = typecast (int16 (varSize), 'uint8');
end
