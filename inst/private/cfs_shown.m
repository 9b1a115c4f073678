function t = cfs_shown (v)
  % A value as an error message shows it: a short text in quotes, a real
  % number, else its kind ('a cell', 'a complex double').
  if (ischar (v) && (isrow (v) || isempty (v)) && numel (v) <= 40)
    t = ['''' v ''''];
  elseif (isnumeric (v) && isscalar (v) && isreal (v) && ~ issparse (v))
    t = num2str (v);
  else
    kind = class (v);
    if (isnumeric (v) && ~ isreal (v))
      kind = ['complex ' kind];
    end
    if (issparse (v))
      kind = ['sparse ' kind];
    end
    t = ['a ' kind];
  end
end
