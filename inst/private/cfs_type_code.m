function code = cfs_type_code (v, allowed, what, bad)
  % A data type code, or the name of its class.
  names = {'', 'int16', 'uint16', 'int32', 'single', 'double', 'char'};
  if (ischar (v))
    code = find (strcmp (names, v), 1);
    if (isempty (code))
      code = 0;
    end
  elseif (isnumeric (v) && isscalar (v))
    code = double (v);
  else
    code = 0;
  end
  if (~ any (code == allowed))
    bad ('%s has data type %s; it must be one of %s (or its class name)', what, ...
         cfs_shown (v), mat2str (allowed));
  end
end
