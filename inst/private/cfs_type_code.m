function code = cfs_type_code (v, allowed, what, bad)
  % A data type code, or the name of its class ('char' for code 7, a
  % text); `what` names it in the error raised through bad when it is not
  % one of the codes allowed.
  table = cfs_types ();
  names = [{table.class}, {'char'}];
  codes = [[table.code], 7];
  code = 0;
  if (ischar (v))
    at = find (strcmp (names, v), 1);
    if (~ isempty (at))
      code = codes(at);
    end
  elseif (isnumeric (v) && isscalar (v))
    code = double (v);
  end
  if (~ any (code == allowed))
    bad ('%s has data type %s; it must be one of %s (or its class name)', what, ...
         cfs_shown (v), mat2str (allowed));
  end
end
