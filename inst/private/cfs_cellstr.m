function c = cfs_cellstr (v)
  % A text or a cell of texts as a row cell of texts ('' gives none).
  if (ischar (v))
    c = {v};
    if (isempty (v))
      c = {};
    end
  else
    c = reshape (v, 1, []);
  end
end
